// events.cpp: the fan-out of page events and their wire form.
#include "shell/events.hpp"

#include <algorithm>

namespace marlow_desktop_lib::shell {

// Carries events from publishers to streams without blocking on a reader. EventHub::publish pushes
// a copy into each live Subscription, whose wake callback tells the stream to call take. The hub's
// lock is held while those callbacks run, so a callback must not call back into the hub.
void Subscription::on_ready(std::function<void()> wake) {
  bool pending = false;
  {
    std::lock_guard guard(mutex_);
    wake_ = std::move(wake);
    pending = closed_ || !queue_.empty();
  }
  if (pending) this->wake();
}

Subscription::Batch Subscription::take() {
  std::lock_guard guard(mutex_);
  Batch batch;
  batch.events.swap(queue_);
  batch.closed = closed_;
  return batch;
}

void Subscription::wake() {
  std::function<void()> wake;
  {
    std::lock_guard guard(mutex_);
    // Copied out so that the callback runs unlocked and may call take itself.
    wake = wake_;
  }
  if (wake) wake();
}

void Subscription::push(const Event& event) {
  {
    std::lock_guard guard(mutex_);
    // With 1024 events queued, the next one pushes out the oldest.
    if (queue_.size() == capacity) queue_.pop_front();
    queue_.push_back(event);
  }
  wake();
}

void Subscription::close() {
  {
    std::lock_guard guard(mutex_);
    closed_ = true;
  }
  wake();
}

std::shared_ptr<Subscription> EventHub::subscribe() {
  auto subscription = std::make_shared<Subscription>();
  std::lock_guard guard(mutex_);
  if (closed_) {
    // A late subscriber gets a stream already closed; its on_ready then wakes at once.
    subscription->close();
  } else {
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    subscribers_.push_back(subscription);
  }
  return subscription;
}

void EventHub::publish(const Event& event) {
  std::lock_guard guard(mutex_);
  for (const auto& weak : subscribers_) {
    // The hub holds weak references, so a stream dropped by its owner is skipped here and pruned
    // at the next subscribe.
    if (auto subscription = weak.lock()) subscription->push(event);
  }
}

void EventHub::close() {
  std::lock_guard guard(mutex_);
  closed_ = true;
  for (const auto& weak : subscribers_) {
    if (auto subscription = weak.lock()) subscription->close();
  }
  subscribers_.clear();
}

std::string sse_frame(const Event& event) {
  std::string frame = "event: ";
  for (const char c : event.name) {
    if (c != '\n' && c != '\r') frame += c;
  }
  frame += '\n';
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = event.payload.find('\n', start);
    frame += "data: ";
    // A payload of "a\nb" becomes two data lines; an empty payload still yields one empty data
    // line.
    frame.append(event.payload, start, end == std::string::npos ? std::string::npos : end - start);
    frame += '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  frame += '\n';
  return frame;
}

}  // namespace marlow_desktop_lib::shell
