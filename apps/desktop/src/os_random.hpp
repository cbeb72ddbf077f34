// os_random.hpp: bytes from the operating system's random source, and their hexadecimal form.
#pragma once
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace marlow_desktop_lib {

// Fills `out` from getrandom(2); the error is the system's description. Nothing partial is
// ever handed out: on error the caller must not use `out`.
[[nodiscard]] tl::expected<void, std::string> os_random(std::span<unsigned char> out);

// Two lower-case hexadecimal digits per byte, in order.
std::string to_hex(std::span<const unsigned char> bytes);

}  // namespace marlow_desktop_lib
