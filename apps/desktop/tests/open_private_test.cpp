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

// Each test starts with an empty folder and no stored key. store_ is built from folder_ and must
// stay declared after it.
class OpenPrivate : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::filesystem::path store_ = folder_.path() / "marlow.db";
  MemoryKeys keys_;

  // A plain (unencrypted) SQLite database with one table and schema version 0.
  void make_plain_file() {
    sqlite3* db = nullptr;
    // A failed ASSERT in a helper ends only the helper and not the test that called it, so the
    // caller checks the file again before relying on it.
    ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE note(text TEXT); INSERT INTO note VALUES('kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(OpenPrivate, FirstStartMakesAKeyAndAnEncryptedStore) {
  auto db = open_private(store_, keys_);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(keys_.key);
  EXPECT_EQ(keys_.key->size(), 64u);
  EXPECT_TRUE(std::filesystem::exists(store_));
  EXPECT_FALSE(fin_db::Db::is_plain_file(store_));
  // Opening the file with the stored text proves that the key kept is the one the file was
  // encrypted with.
  EXPECT_TRUE(fin_db::Db::open_encrypted(store_, *keys_.key));
}

TEST_F(OpenPrivate, AMissingFileWithAKeptKeyUsesThatKey) {
  keys_.key = std::string(64, 'a');
  ASSERT_TRUE(open_private(store_, keys_));
  // Direct assignment is not counted, so zero shows that the kept key was neither replaced nor
  // stored again.
  EXPECT_EQ(keys_.sets, 0);
  EXPECT_EQ(keys_.key, std::string(64, 'a'));
  EXPECT_TRUE(fin_db::Db::open_encrypted(store_, std::string(64, 'a')));
}

TEST_F(OpenPrivate, APlainFileIsEncryptedInPlaceUnderANewKey) {
  make_plain_file();
  ASSERT_TRUE(fin_db::Db::is_plain_file(store_));
  auto db = open_private(store_, keys_);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(keys_.key);
  EXPECT_FALSE(fin_db::Db::is_plain_file(store_));
  // A second opening needs no conversion and keeps the key.
  ASSERT_TRUE(open_private(store_, keys_));
  // The one set comes from the first opening; a key made anew by the second would raise it to 2.
  EXPECT_EQ(keys_.sets, 1);
}

TEST_F(OpenPrivate, AnEncryptedFileWithoutAStoredKeyIsRefusedAndNoKeyIsMade) {
  {
    // This key store dies with the block and takes the only copy of the key along, which leaves an
    // encrypted file that keys_ knows nothing about.
    MemoryKeys first;
    ASSERT_TRUE(open_private(store_, first));
  }
  EXPECT_EQ(open_private(store_, keys_).error(), missing_key_message);
  // A key made here could not open the file, and once stored it would turn the next start's clear
  // message into one about a wrong key.
  EXPECT_FALSE(keys_.key);
  EXPECT_EQ(std::string(missing_key_message),
            "The encryption key for your data is missing from the system keychain, so the existing "
            "database cannot be opened. Restore the key or move the file aside to start fresh.");
}

TEST_F(OpenPrivate, AFileShorterThanTheHeaderCountsAsEncrypted) {
  // A plain SQLite file begins with a 16-byte header. These six bytes match its start but cannot
  // fill it, so the file is not converted and no key is made for it.
  std::ofstream(store_) << "SQLite";
  EXPECT_EQ(open_private(store_, keys_).error(), missing_key_message);
  EXPECT_FALSE(keys_.key);
}

TEST_F(OpenPrivate, KeyStoreAndStoreMessagesPassThrough) {
  ASSERT_TRUE(open_private(store_, keys_));
  MemoryKeys locked;
  locked.fail_get = "The keychain is locked.";
  EXPECT_EQ(open_private(store_, locked).error(), "The keychain is locked.");

  MemoryKeys wrong;
  // Well formed but not the key of this file, so the refusal comes from opening the store and not
  // from the key store.
  wrong.key = std::string(64, 'b');
  EXPECT_EQ(open_private(store_, wrong).error(), "invalid: wrong key or not a Marlow database");
}

}  // namespace
}  // namespace marlow_desktop_lib::keystore
