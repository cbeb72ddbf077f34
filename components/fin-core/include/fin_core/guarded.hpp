// fin_core/guarded.hpp: a value behind its own mutex; every access holds it. The books' one lock
// is a `FairMutex` (apps/desktop/src/books.hpp). A holder that throws releases the lock on the way
// out, and the next user takes it as usual.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace fin_core {

// A mutex handed on in the order it was asked for: a thread waits only behind those that asked
// before it. std::mutex promises no order, so a stream of short holders (changes to the books)
// could keep one that needs its turn (an import's store work) waiting without end.
class FairMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    wait_turn(guard);
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turn_.notify_all();
  }

  // The holder and those waiting behind it.
  std::uint64_t queued() const {
    std::lock_guard guard(mutex_);
    return next_ - serving_;
  }

 private:
  void wait_turn(std::unique_lock<std::mutex>& guard) {
    const std::uint64_t ticket = next_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
  }
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0;     // the ticket of the next to ask
  std::uint64_t serving_ = 0;  // the ticket that holds it, or the next to take it
};

template <class T, class Mutex = std::mutex>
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
    Guard(Mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<Mutex> lock_;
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
  Mutex mutex_;
  T value_;
};

}  // namespace fin_core
