// fin_service/install_key.hpp: where the install key lives, and getting it: read from the
// secret store, or made and stored on first use.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_service/signing.hpp"

namespace fin_service::feedback {

// The secret-store item that keeps the install key's seed ("feedback-install-key" of the
// install-key service). The desktop implements it over its keychain service.
class KeySlot {
 public:
  virtual ~KeySlot() = default;
  // The item's text, none when there is no item; the error is the store's message.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> read() = 0;
  [[nodiscard]] virtual tl::expected<void, std::string> write(std::string_view text) = 0;
};

inline constexpr std::string_view install_key_item = "feedback-install-key";

// The stored key; when there is none, or its text is not a key, a new one, which is stored.
// A failed store is logged as a warning and the new key still answered. Calls are serialised
// across the process, so concurrent first uses make one key. A read failure is answered
// "Couldn't read this computer's key from the keychain: {}".
[[nodiscard]] tl::expected<InstallKey, std::string> install_key(KeySlot& slot);

}  // namespace fin_service::feedback
