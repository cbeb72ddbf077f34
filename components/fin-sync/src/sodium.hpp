// sodium.hpp: libsodium, started once, and the end of the program for failures that cannot
// happen with valid values in memory.
#pragma once
#include <sodium.h>

#include <string_view>

namespace fin_sync::detail {

// Runs sodium_init once; the program stops with "system randomness" if it fails.
void sodium_ready();

// Writes `what` to standard error and aborts: an internal failure no caller can handle.
[[noreturn]] void fatal(std::string_view what);

}  // namespace fin_sync::detail
