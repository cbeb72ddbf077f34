// fin_core/guarded.hpp: a value behind its own mutex; every access holds it. The books' one lock
// is a `Guarded<fin_app::Books>`. A holder that throws releases the lock on the way out, and the
// next user takes it as usual.
#pragma once
#include <mutex>
#include <utility>

namespace fin_core {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The value while the guard lives.
  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Guarded;
    Guard(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

  // Runs `f` on the value while holding the mutex; answers what `f` answers.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard guard(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace fin_core
