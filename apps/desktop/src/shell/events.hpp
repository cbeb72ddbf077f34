// events.hpp: events on their way to the page, fanned out to every open event stream.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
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

// One open stream's queue. A stream that falls far behind loses its oldest events. Nobody waits
// on it: the stream is told when there is something to take.
class Subscription {
 public:
  static constexpr std::size_t capacity = 1024;

  // `wake` is called on the thread that queues an event or closes the stream (without this
  // queue's lock held), and at once when something is already waiting. It should only schedule.
  void on_ready(std::function<void()> wake);

  struct Batch {
    std::deque<Event> events;  // oldest first
    bool closed = false;       // the hub ended this stream; nothing more will come
  };
  // Everything queued so far.
  Batch take();

 private:
  friend class EventHub;
  void push(const Event& event);
  void close();
  void wake();

  std::mutex mutex_;
  std::deque<Event> queue_;
  bool closed_ = false;
  std::function<void()> wake_;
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
