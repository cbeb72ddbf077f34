// events.hpp: events on their way to the page, fanned out to every open event stream.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace marlow_desktop_lib::shell {

struct Event {
  std::string name;
  std::string payload;  // JSON text
};

// One open stream's queue. A stream that falls far behind loses its oldest events.
class Subscription {
 public:
  static constexpr std::size_t capacity = 1024;

  enum class Wait { Event, Timeout, Closed };
  // Waits up to `timeout` for the next event, moved into `out`.
  Wait next(std::chrono::milliseconds timeout, Event& out);

 private:
  friend class EventHub;
  void push(const Event& event);
  void close();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> queue_;
  bool closed_ = false;
};

class EventHub {
 public:
  std::shared_ptr<Subscription> subscribe();
  // Queues the event on every stream open now; thread-safe.
  void publish(const Event& event);
  // Ends every stream, now and later; streams then finish their response.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> subscribers_;
  bool closed_ = false;
};

// The event as server-sent-event text: "event: <name>" and one "data:" line per payload line.
std::string sse_frame(const Event& event);

}  // namespace marlow_desktop_lib::shell
