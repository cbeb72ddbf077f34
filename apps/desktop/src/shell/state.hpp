// state.hpp: the shell's managed state, and the lock that guards a shared value.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace marlow_desktop_lib::shell {

// Values kept for the life of the shell, at most one per type: the first placement of a type
// stays, a later one is dropped. Values are never removed, so a pointer from `try_get` stays
// valid as long as the state does. Any thread may place and read.
class ManagedState {
 public:
  // True when `value` was placed; false when a value of T was already there.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    std::unique_lock guard(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <typename T, typename... Args>
  bool emplace(Args&&... args) {
    return manage(std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The placed T; nullptr when none is placed yet.
  template <typename T>
  T* try_get() const {
    return shared<T>().get();
  }

  template <typename T>
  std::shared_ptr<T> shared() const {
    std::shared_lock guard(mutex_);
    const auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// A mutex handed on in the order it was asked for: a thread waits only behind those that asked
// before it. std::mutex promises no order, so a stream of short holders (readers of the books)
// could keep one that needs its turn (an import's store work) waiting without end.
class FairMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    wait_turn(guard);
  }
  void unlock() { release(false); }

  // For a holder that keeps it long: from the moment it asks until it lets go (`unlock_long`),
  // `lock_unless_long` does not queue. Asking and taking a place in the queue are one step, so a
  // caller of `lock_unless_long` either queued before the long holder or is told at once.
  void lock_long() {
    std::unique_lock guard(mutex_);
    ++long_;
    wait_turn(guard);
  }
  void unlock_long() { release(true); }
  // Takes it in its turn, as `lock` does; false at once, without queueing, while a long holder
  // has asked for it or holds it.
  bool lock_unless_long() {
    std::unique_lock guard(mutex_);
    if (long_ > 0) return false;
    wait_turn(guard);
    return true;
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
  void release(bool long_holder) {
    {
      std::lock_guard guard(mutex_);
      if (long_holder) --long_;
      ++serving_;
    }
    turn_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0;     // the ticket of the next to ask
  std::uint64_t serving_ = 0;  // the ticket that holds it, or the next to take it
  std::uint64_t long_ = 0;     // long holders that asked and have not let go
};

// A value behind one fair mutex; every access holds it. The books' one lock is a `Locked<App>`.
// A holder that throws releases the lock on the way out, and the next user takes it as usual.
template <typename T>
class Locked {
 public:
  template <typename... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Locked;
    Guard(FairMutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<FairMutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

  // Runs `f` with the value under the lock and gives its result.
  template <typename F>
  decltype(auto) with(F&& f) {
    std::lock_guard guard(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  FairMutex mutex_;
  T value_;
};

}  // namespace marlow_desktop_lib::shell
