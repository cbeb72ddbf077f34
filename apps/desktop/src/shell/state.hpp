// state.hpp: the shell's managed state.
#pragma once
#include <memory>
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

}  // namespace marlow_desktop_lib::shell
