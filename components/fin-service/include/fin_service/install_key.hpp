// fin_service/install_key.hpp: where the install key lives, and getting it: read from the
// secret store, or made and stored on first use.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/ports/key_store.hpp"
#include "fin_service/signing.hpp"

namespace fin_service::feedback {

// The install key lives in one secret-store item of the install-key service, which the desktop
// hands in as a `KeyStore` over its keychain.
inline constexpr std::string_view install_key_item = "feedback-install-key";

// The stored key; when there is none, or its text is not a key, a new one, which is stored.
// A failed store is logged as a warning and the new key still answered. Calls are serialised
// across the process, so concurrent first uses make one key. A read failure is answered
// "Couldn't read this computer's key from the keychain: {}".
[[nodiscard]] tl::expected<InstallKey, std::string> install_key(fin_core::ports::KeyStore& slot);

}  // namespace fin_service::feedback
