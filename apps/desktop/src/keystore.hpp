// keystore.hpp: the database key and the named secrets over the core's key-store ports: the making
// and first-use creation of the database key, the re-save of a named secret that always keeps a
// copy, its recovery from that copy, and `open_private`, the one way the program opens its
// store. Every error is the message to pass on unchanged.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/ports/key_store.hpp"

namespace fin_db {
class Db;
}

namespace marlow_desktop_lib::keystore {

// The secret stores come through the core's ports.
using fin_core::ports::KeyStore;
using fin_core::ports::NamedSecrets;

// The missing-key refusal of `open_private`.
inline constexpr std::string_view missing_key_message =
    "The encryption key for your data is missing from the system keychain, so the existing "
    "database cannot be opened. Restore the key or move the file aside to start fresh.";

// The spare copy kept while an item is re-saved: "{name}.resaving".
std::string spare_name(std::string_view name);

// 64 lower-case hexadecimal digits of 32 bytes from the system's random source.
[[nodiscard]] tl::expected<std::string, std::string> generate_key();

struct Key {
  std::string text;
  bool made_now = false;
};

// The stored key, or a new one, stored before it is given.
[[nodiscard]] tl::expected<Key, std::string> key_or_create(KeyStore& store);

// The item, or, when only its spare copy exists, the item restored from that copy.
[[nodiscard]] tl::expected<std::optional<std::string>, std::string> read_recovering(
    NamedSecrets& store, std::string_view name);

// Rewrites the item `name`, which holds `text`, never being without a copy of it.
[[nodiscard]] tl::expected<void, std::string> reown(NamedSecrets& store, std::string_view name,
                                                    std::string_view text);

// Opens the store at `path` with the key from `keys`: creates it (and the key) when missing,
// encrypts a plain file in place, and refuses an encrypted file when no key is stored, making
// none. The error is the key store's message, the store's, or `missing_key_message`.
[[nodiscard]] tl::expected<fin_db::Db, std::string> open_private(const std::filesystem::path& path,
                                                                 KeyStore& keys);

// The refusal of `open_existing` for a file that is not encrypted yet.
inline constexpr std::string_view not_encrypted_message =
    "The database is not encrypted yet. Open the Marlow app once first.";

// Opens the encrypted store with the stored key and nothing else: never makes a key and never
// converts a plain file (the assistant server, beside a desktop that may be doing either).
[[nodiscard]] tl::expected<fin_db::Db, std::string> open_existing(const std::filesystem::path& path,
                                                                  KeyStore& keys);

}  // namespace marlow_desktop_lib::keystore
