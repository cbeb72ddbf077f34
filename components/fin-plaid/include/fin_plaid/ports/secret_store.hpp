// fin_plaid/ports/secret_store.hpp: the system's secret store, where bank access tokens live
// under "plaid:" + the item id; implemented by the desktop program.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_plaid {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The saved text, none when nothing is saved; the error is the store's message.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get(
      std::string_view key) = 0;
  // Saves or replaces.
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view key,
                                                            std::string_view value) = 0;
  // Removes the key; removing what is not there succeeds.
  [[nodiscard]] virtual tl::expected<void, std::string> remove(std::string_view key) = 0;
};

}  // namespace fin_plaid
