// The database key, named-secret re-saves with their spare copy, and the re-save note.
#include "keystore.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "fakes.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib::keystore {
namespace {

using marlow_desktop_lib::testing::MemoryKeys;
using marlow_desktop_lib::testing::MemorySecrets;
using marlow_desktop_lib::testing::read_file;
using marlow_desktop_lib::testing::TempFolder;
using marlow_desktop_lib::testing::write_file;

// regex_match must cover the whole text, so 63 or 65 digits fail, and so does an upper-case
// letter.
bool is_key_text(const std::string& key) {
  return std::regex_match(key, std::regex("[0-9a-f]{64}"));
}

TEST(GenerateKey, SixtyFourLowerCaseHexDigitsFreshEachTime) {
  const auto a = generate_key();
  const auto b = generate_key();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(is_key_text(*a)) << *a;
  // Equal texts would mean that the key is fixed or derived from something constant.
  EXPECT_NE(*a, *b);
}

TEST(KeyOrCreate, GivesTheStoredKeyOrStoresANewOne) {
  MemoryKeys keys;
  // This text is not 64 hex digits, so the test also shows that a stored key is handed back
  // without a check of its form.
  keys.key = "kept";
  auto kept = key_or_create(keys);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "kept");
  EXPECT_FALSE(kept->made_now);
  // The key above was assigned directly, which does not count as a set; zero means that
  // key_or_create wrote nothing over it.
  EXPECT_EQ(keys.sets, 0);

  MemoryKeys empty;
  auto made = key_or_create(empty);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->made_now);
  EXPECT_TRUE(is_key_text(made->text));
  EXPECT_EQ(empty.key, made->text);
}

TEST(KeyOrCreate, PassesTheStoresMessagesOn) {
  MemoryKeys unreadable;
  unreadable.fail_get = "The keychain is locked.";
  EXPECT_EQ(key_or_create(unreadable).error(), "The keychain is locked.");

  MemoryKeys unwritable;
  unwritable.fail_set = "User canceled the operation.";
  EXPECT_EQ(key_or_create(unwritable).error(), "User canceled the operation.");
  // After a failed write the store must still be empty, so no key appears to be kept that was not.
  EXPECT_FALSE(unwritable.key);
}

TEST(ReadRecovering, RestoresAnItemFromItsSpareCopyOnce) {
  MemorySecrets store;
  // Only the spare exists here, which is the state a re-save leaves when it stops between removing
  // the item and setting it again.
  ASSERT_TRUE(store.set("database-key.resaving", "k1"));
  store.backend.calls.clear();

  auto first = read_recovering(store, "database-key");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "k1");
  EXPECT_EQ(store.item("database-key"), "k1");
  EXPECT_FALSE(store.item("database-key.resaving"));

  store.backend.calls.clear();
  auto second = read_recovering(store, "database-key");
  EXPECT_EQ(second.value(), "k1");
  // The restored item answers by itself: one get, and no look at the spare.
  EXPECT_EQ(store.backend.calls, std::vector<std::string>{"get database-key"});
}

TEST(ReadRecovering, NoItemAndNoSpareIsNone) {
  MemorySecrets store;
  auto none = read_recovering(store, "plaid:item");
  ASSERT_TRUE(none);
  // The outer value is present and the inner one empty: a missing secret is an answer, not an
  // error.
  EXPECT_FALSE(*none);
}

TEST(ReadRecovering, KeepsTheSpareWhenTheRestoredItemDoesNotReadBack) {
  MemorySecrets store;
  ASSERT_TRUE(store.set("k.resaving", "t"));
  // Reads of the item now give another text. The secret still comes back from the spare, and the
  // spare must stay because the restored item could not be confirmed.
  store.backend.garble.insert("k");
  EXPECT_EQ(read_recovering(store, "k").value(), "t");
  EXPECT_EQ(store.item("k.resaving"), "t");
}

TEST(Reown, RewritesTheItemAndDropsTheSpare) {
  MemorySecrets store;
  ASSERT_TRUE(store.set("k", "t"));
  store.backend.calls.clear();
  ASSERT_TRUE(reown(store, "k", "t"));
  EXPECT_EQ(store.item("k"), "t");
  EXPECT_FALSE(store.item("k.resaving"));
  // The order is the guarantee. The spare is written and read back before the item is removed, and
  // it is dropped only after the new item has been read back, so a confirmed copy exists at each
  // step.
  EXPECT_EQ(store.backend.calls,
            (std::vector<std::string>{"set k.resaving", "get k.resaving", "remove k", "set k",
                                      "get k", "remove k.resaving"}));
}

// Each fault leaves the secret somewhere: as the item, as the spare copy, or as both.
TEST(Reown, AFaultNeverLosesTheSecret) {
  struct Case {
    const char* what;
    bool garble;  // reads of `account` give another text; else its operations fail
    std::string account;
    std::string error;
    // What the store must hold after the fault; nullopt means that no such item is left.
    std::optional<std::string> item, spare;
  };
  // The faults follow the order of the steps. A bad spare stops the re-save before the item is
  // touched, and the spare is cleared away. A bad item, or one that cannot be removed, comes after
  // the spare was confirmed, so both remain.
  const Case cases[] = {
      {"spare does not read back", true, "k.resaving", "the spare copy did not read back", "t",
       std::nullopt},
      {"item does not read back", true, "k",
       "the re-saved item did not read back; the spare copy is kept", "t", "t"},
      {"item cannot be removed", false, "k", "remove failed", "t", "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySecrets store;
    ASSERT_TRUE(store.set("k", "t"));
    (c.garble ? store.backend.garble : store.backend.fail).insert(c.account);
    EXPECT_EQ(reown(store, "k", "t").error(), c.error);
    EXPECT_EQ(store.item("k"), c.item);
    EXPECT_EQ(store.item("k.resaving"), c.spare);
  }
}

}  // namespace
}  // namespace marlow_desktop_lib::keystore
