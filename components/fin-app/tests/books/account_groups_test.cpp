// Account groups: joining, leaving and the limits on names and count.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/account_groups.hpp"

namespace fin_app::testing {
namespace {

// Turns each attempt to set a group into "ok" or the error's text, so tests can compare plain
// strings.
class GroupsTest : public AppTest {
 protected:
  std::string group(std::int64_t account_id, std::optional<std::string_view> name) {
    return outcome(fin_app::account_groups::set_account_group(*app, account_id, name));
  }
};

TEST_F(GroupsTest, JoinsAnExistingGroupUnderItsSpelling) {
  const auto a = account("A");
  const auto b = account("B");
  ASSERT_EQ(group(a, "  Retirement  "), "ok");
  // Matching ignores case, and the joining account takes the spelling already stored, so two
  // spellings of one group don't arise.
  ASSERT_EQ(group(b, "RETIREMENT"), "ok");
  EXPECT_EQ(setting("account_groups"), R"({"1":"Retirement","2":"Retirement"})");
  // A new name moves just this account. The other member keeps "Retirement", so this is not a
  // rename of the group.
  ASSERT_EQ(group(a, "retirement accounts"), "ok");
  EXPECT_EQ(setting("account_groups"), R"({"1":"retirement accounts","2":"Retirement"})");
}

TEST_F(GroupsTest, LeavingAGroup) {
  const auto a = account("A");
  const auto b = account("B");
  ASSERT_EQ(group(a, "Home"), "ok");
  ASSERT_EQ(group(b, "Home"), "ok");
  // A blank name means leaving, the same as no name at all.
  ASSERT_EQ(group(a, " \t"), "ok");
  ASSERT_EQ(group(b, std::nullopt), "ok");
  // The last member's leaving keeps the setting as an empty object; it is not deleted.
  EXPECT_EQ(setting("account_groups"), "{}");
  EXPECT_EQ(group(a, std::nullopt), "ok");  // no entry: no error
}

TEST_F(GroupsTest, NamesAndAccountsRefused) {
  const auto a = account("A");
  // Each é is two bytes in UTF-8, so this name has 40 letters in 80 bytes. It passes because
  // letters are counted, not bytes.
  const std::string forty_accents = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "é";
    return s;
  }();
  // Forty letters pass and the forty-first is refused. The phrase for having no group can't be a
  // name, in any case.
  const std::pair<std::string, std::string> cases[] = {
      {forty_accents, "ok"},
      {forty_accents + "e", "Keep a group name under 40 letters."},
      {"not IN a group", "Choose another name for the group."},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(group(a, name), want);
  }
  EXPECT_EQ(group(a + 1, "Home"), "No such account.");
  // A closed account gets the same answer as one that doesn't exist.
  ASSERT_EQ(sql("UPDATE account SET closed=1"), "");
  EXPECT_EQ(group(a, "Home"), "No such account.");
}

TEST_F(GroupsTest, AtMostTwentyGroups) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 21; ++i) ids.push_back(account("Account " + std::to_string(i)));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(group(ids[i], "G" + std::to_string(i)), "ok");
  // The only member of a group may move it to a new name: its own entry does not count.
  EXPECT_EQ(group(ids[0], "Brand new"), "ok");
  // Twenty groups are still in use: "Brand new" took the place of G0, so a further name would be
  // the twenty-first.
  EXPECT_EQ(group(ids[20], "Another"), "You can have up to 20 groups.");
  // Joining an existing group adds none, so the limit doesn't apply, and "g5" is stored as "G5".
  EXPECT_EQ(group(ids[20], "g5"), "ok");
  EXPECT_EQ(fin_app::account_groups::account_group_map(*app)->at(ids[20]), "G5");
}

TEST_F(GroupsTest, UnreadableMapIsNotRepaired) {
  const auto a = account("A");
  set("account_groups", R"({"1":"Home","1":"Away"})");
  // A repeated account id makes the map unreadable even though it is valid JSON in form. The write
  // is refused, since saving a parsed copy would silently drop one of the two entries.
  EXPECT_EQ(group(a, "Home"), "account groups are unreadable: duplicate field `1`");
  EXPECT_EQ(setting("account_groups"), R"({"1":"Home","1":"Away"})");
}

}  // namespace
}  // namespace fin_app::testing
