// install_key.cpp: reading or making the install key, one caller at a time.
#include "fin_service/install_key.hpp"

#include <sodium.h>

#include <mutex>

#include "fin_log/log.hpp"

namespace fin_service::feedback {

namespace {

constexpr std::string_view log_target = "marlow_desktop_lib::feedback";

// The read text holds the seed: wiped once read.
void wipe(std::string& text) {
  if (text.capacity() > 0) sodium_memzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace

tl::expected<InstallKey, std::string> install_key(fin_core::ports::KeyStore& slot) {
  static std::mutex first_use;
  const std::lock_guard lock(first_use);
  auto stored = slot.get();
  if (!stored)
    return tl::unexpected("Couldn't read this computer's key from the keychain: " + stored.error());
  if (*stored) {
    auto key = key_from_hex(**stored);
    wipe(**stored);
    if (key) return std::move(*key);
  }
  auto made = new_key();
  if (!made) return tl::unexpected(made.error());
  const SecretText text = key_to_hex(*made);
  if (const auto saved = slot.set(text.view()); !saved)
    fin_log::warn(log_target, "could not save the feedback key to the keychain: {}", saved.error());
  return std::move(*made);
}

}  // namespace fin_service::feedback
