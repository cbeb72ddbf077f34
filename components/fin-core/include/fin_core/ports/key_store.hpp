// fin_core/ports/key_store.hpp: the system's secret store as the core sees it: one secret text
// (the database key, the install key) and secret texts by name (bank tokens). The desktop
// program implements both over its keychain; tests hand in memory twins. Every error is the
// store's message, to pass on unchanged.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core::ports {

// The holder of one secret text.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The stored text; none when nothing is stored.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get() = 0;
  // Creates or replaces it.
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view text) = 0;
};

// Secret texts by name.
class NamedSecrets {
 public:
  virtual ~NamedSecrets() = default;
  // None when there is no such item.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get(
      std::string_view name) = 0;
  // Creates or replaces the item.
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view name,
                                                            std::string_view text) = 0;
  // Removing a missing item succeeds.
  [[nodiscard]] virtual tl::expected<void, std::string> remove(std::string_view name) = 0;
};

}  // namespace fin_core::ports
