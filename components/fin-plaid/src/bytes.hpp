// bytes.hpp: random bytes from the system's source and standard Base64, over libsodium.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace fin_plaid::bytes {

// `count` random bytes as 2 * `count` lower-case hexadecimal digits.
std::string random_hex(std::size_t count);
// Standard Base64 with "=" fill.
std::string base64(std::string_view data);

}  // namespace fin_plaid::bytes
