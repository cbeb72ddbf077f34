// build_info.hpp: the settings of this build (see the CMake cache variables MARLOW_*).
#pragma once
#include <string>
#include <string_view>

namespace marlow_desktop_lib::build {

// Reverse-domain name of the maker and the product: names the data and config folders.
inline constexpr std::string_view bundle_identifier = MARLOW_BUNDLE_IDENTIFIER;
// The secret-store service of the database key and the bank tokens.
inline constexpr std::string_view keychain_service = MARLOW_KEYCHAIN_SERVICE;
inline constexpr std::string_view version = MARLOW_VERSION;
inline constexpr std::string_view build_number = MARLOW_BUILD_NUMBER;
// The source revision built: seven lower-case hexadecimal digits.
inline constexpr std::string_view commit = MARLOW_COMMIT;

// "{version}+{build number}", naming this build in the keychain re-save note.
std::string stamp();

}  // namespace marlow_desktop_lib::build
