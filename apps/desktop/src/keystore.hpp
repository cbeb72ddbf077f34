// keystore.hpp: the database key and the named secrets, seen from the core.
//
// Two small interfaces through which the desktop layer hands over its secret stores, the making
// and first-use creation of the database key, the re-save of a named secret that always keeps a
// copy, its recovery from that copy, and `open_private`, the one way the program opens its
// store. Every error is the message to pass on unchanged.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_db {
class Db;
}

namespace fin_app::keystore {

// The holder of the database key.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The stored key; none when no key is stored.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get() = 0;
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view key) = 0;
};

// Secret texts by name.
class NamedSecrets {
 public:
  virtual ~NamedSecrets() = default;
  // None when there is no such item.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get(
      std::string_view name) = 0;
  // Creates or replaces the item.
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view name,
                                                            std::string_view text) = 0;
  // Removing a missing item succeeds.
  [[nodiscard]] virtual tl::expected<void, std::string> remove(std::string_view name) = 0;
};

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

}  // namespace fin_app::keystore
