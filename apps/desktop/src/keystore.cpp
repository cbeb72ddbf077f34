// keystore.cpp: the database key, named-secret re-saves and the private store opening.
#include "keystore.hpp"

#include <sys/stat.h>

#include <array>

#include "fin_core/result.hpp"
#include "fin_db/db.hpp"
#include "os_random.hpp"

namespace marlow_desktop_lib::keystore {

namespace fs = std::filesystem;

// "database-key" gives "database-key.resaving". `reown` writes under this name and
// `read_recovering` looks there, so a changed suffix would strand spare copies already stored.
std::string spare_name(std::string_view name) {
  std::string spare(name);
  spare += ".resaving";
  return spare;
}

// The 32 random bytes become 64 hex digits, and that text is what gets stored and used as the key.
tl::expected<std::string, std::string> generate_key() {
  std::array<unsigned char, 32> bytes{};
  MARLOW_TRY(marlow_desktop_lib::os_random(bytes));
  return marlow_desktop_lib::to_hex(bytes);
}

// The flag in the answer is true for a key made here and false for one found. A store that fails
// to answer is an error and not an absent key, so no new key is written over one that could not be
// read. A new key is handed out only once it is stored.
tl::expected<Key, std::string> key_or_create(KeyStore& store) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, store.get());
  if (stored) return Key{std::move(*stored), false};
  MARLOW_ASSIGN_OR_RETURN(auto key, generate_key());
  MARLOW_TRY(store.set(key));
  return Key{std::move(key), true};
}

tl::expected<std::optional<std::string>, std::string> read_recovering(NamedSecrets& store,
                                                                      std::string_view name) {
  auto item = store.get(name);
  // The spare is consulted only when the store has answered that the item is absent, not when the
  // read failed.
  if (!item || *item) return item;
  const std::string spare = spare_name(name);
  auto copy = store.get(spare);
  if (!copy || !*copy) return copy;
  MARLOW_TRY(store.set(name, **copy));
  MARLOW_ASSIGN_OR_RETURN(auto back, store.get(name));
  // The spare goes only once the restored item reads back the same; otherwise it stays for a later
  // read. A failed removal is ignored, since the caller gets the text either way.
  if (back == *copy) (void)store.remove(spare);
  return copy;
}

// The order keeps at least one copy in the store throughout: the spare is written and checked
// before the item is removed, and removed only after the new item has read back.
tl::expected<void, std::string> reown(NamedSecrets& store, std::string_view name,
                                      std::string_view text) {
  const std::string spare = spare_name(name);
  if (auto kept = store.set(spare, text); !kept) return kept;
  MARLOW_ASSIGN_OR_RETURN(auto copy, store.get(spare));
  if (copy != text) {
    (void)store.remove(spare);
    return tl::unexpected(std::string("the spare copy did not read back"));
  }
  if (auto removed = store.remove(name); !removed) return removed;
  // If this fails, the secret exists only as the spare, which `read_recovering` puts back on the
  // next read.
  if (auto saved = store.set(name, text); !saved) return saved;
  MARLOW_ASSIGN_OR_RETURN(auto back, store.get(name));
  if (back != text) {
    return tl::unexpected(
        std::string("the re-saved item did not read back; the spare copy is kept"));
  }
  return store.remove(spare);
}

tl::expected<fin_db::Db, std::string> open_private(const fs::path& path, KeyStore& keys) {
  struct stat metadata {};
  const bool exists = ::stat(path.c_str(), &metadata) == 0;
  const bool plain = exists && fin_db::Db::is_plain_file(path);
  // An existing encrypted file needs the key it was made with. Without this check `key_or_create`
  // would store a fresh key that cannot open the file.
  if (exists && !plain) {
    MARLOW_ASSIGN_OR_RETURN(auto stored, keys.get());
    if (!stored) return tl::unexpected(std::string(missing_key_message));
  }
  MARLOW_ASSIGN_OR_RETURN(auto key, key_or_create(keys));
  // The key is already in the store at this point, so a file is never encrypted with a key that
  // was not saved first.
  if (plain) {
    if (auto converted = fin_db::Db::encrypt_plain_file(path, key.text); !converted) {
      return tl::unexpected(converted.error().text());
    }
  }
  auto db = fin_db::Db::open_encrypted(path, key.text);
  if (!db) return tl::unexpected(db.error().text());
  return std::move(*db);
}

// Unlike `open_private`, this neither converts a plain file nor creates a key; either case is
// answered with a message and leaves the file and the store as they were.
tl::expected<fin_db::Db, std::string> open_existing(const fs::path& path, KeyStore& keys) {
  if (fin_db::Db::is_plain_file(path)) return tl::unexpected(std::string(not_encrypted_message));
  MARLOW_ASSIGN_OR_RETURN(auto stored, keys.get());
  if (!stored) return tl::unexpected(std::string(missing_key_message));
  auto db = fin_db::Db::open_encrypted(path, *stored);
  if (!db) return tl::unexpected(db.error().text());
  return std::move(*db);
}

}  // namespace marlow_desktop_lib::keystore
