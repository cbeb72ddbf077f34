// sodium_init.hpp: libsodium is set up once before its first use.
#pragma once
#include <sodium.h>

namespace fin_service {

// False when libsodium could not start (no random source); nothing that needs it may run.
inline bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace fin_service
