// fin_app/guarded.hpp: a value behind its own mutex, for state that threads reach through a
// shared handle without holding the application lock.
#pragma once
#include <memory>
#include <mutex>
#include <utility>

namespace fin_app {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs `f` on the value while holding the mutex; answers what `f` answers.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

template <class T>
using SharedGuarded = std::shared_ptr<Guarded<T>>;

}  // namespace fin_app
