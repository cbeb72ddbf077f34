// Opening the store with the key from the key store, on real files.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "fakes.hpp"
#include "fin_db/db.hpp"
#include "keystore.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib::keystore {
namespace {

using marlow_desktop_lib::testing::MemoryKeys;
using marlow_desktop_lib::testing::TempFolder;

class OpenPrivate : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path store = folder.path() / "marlow.db";
  MemoryKeys keys;

  // A plain (unencrypted) SQLite database with one table and schema version 0.
  void make_plain_file() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE note(text TEXT); INSERT INTO note VALUES('kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(OpenPrivate, FirstStartMakesAKeyAndAnEncryptedStore) {
  auto db = open_private(store, keys);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(keys.key);
  EXPECT_EQ(keys.key->size(), 64u);
  EXPECT_TRUE(std::filesystem::exists(store));
  EXPECT_FALSE(fin_db::Db::is_plain_file(store));
  EXPECT_TRUE(fin_db::Db::open_encrypted(store, *keys.key));
}

TEST_F(OpenPrivate, AMissingFileWithAKeptKeyUsesThatKey) {
  keys.key = std::string(64, 'a');
  ASSERT_TRUE(open_private(store, keys));
  EXPECT_EQ(keys.sets, 0);
  EXPECT_EQ(keys.key, std::string(64, 'a'));
  EXPECT_TRUE(fin_db::Db::open_encrypted(store, std::string(64, 'a')));
}

TEST_F(OpenPrivate, APlainFileIsEncryptedInPlaceUnderANewKey) {
  make_plain_file();
  ASSERT_TRUE(fin_db::Db::is_plain_file(store));
  auto db = open_private(store, keys);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(keys.key);
  EXPECT_FALSE(fin_db::Db::is_plain_file(store));
  // A second opening needs no conversion and keeps the key.
  ASSERT_TRUE(open_private(store, keys));
  EXPECT_EQ(keys.sets, 1);
}

TEST_F(OpenPrivate, AnEncryptedFileWithoutAStoredKeyIsRefusedAndNoKeyIsMade) {
  {
    MemoryKeys first;
    ASSERT_TRUE(open_private(store, first));
  }
  EXPECT_EQ(open_private(store, keys).error(), missing_key_message);
  EXPECT_FALSE(keys.key);
  EXPECT_EQ(std::string(missing_key_message),
            "The encryption key for your data is missing from the system keychain, so the existing "
            "database cannot be opened. Restore the key or move the file aside to start fresh.");
}

TEST_F(OpenPrivate, AFileShorterThanTheHeaderCountsAsEncrypted) {
  std::ofstream(store) << "SQLite";
  EXPECT_EQ(open_private(store, keys).error(), missing_key_message);
  EXPECT_FALSE(keys.key);
}

TEST_F(OpenPrivate, KeyStoreAndStoreMessagesPassThrough) {
  ASSERT_TRUE(open_private(store, keys));
  MemoryKeys locked;
  locked.fail_get = "The keychain is locked.";
  EXPECT_EQ(open_private(store, locked).error(), "The keychain is locked.");

  MemoryKeys wrong;
  wrong.key = std::string(64, 'b');
  EXPECT_EQ(open_private(store, wrong).error(), "invalid: wrong key or not a Marlow database");
}

}  // namespace
}  // namespace marlow_desktop_lib::keystore
