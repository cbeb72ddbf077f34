// The settings table: opaque texts under keys, compare-and-set, prefixes and the erase.
#include <gtest/gtest.h>

#include "fin_db/history.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

class SettingsTest : public StoreTest {
 protected:
  // Folds the three outcomes of a read into one text: the error's own text when the read fails,
  // "(absent)" when the key has no row, otherwise the stored text. An empty stored text therefore
  // comes back as "" and can't be mistaken for a missing key.
  std::string value(std::string_view key) {
    auto v = db->get_setting(key);
    if (!v) return v.error().text();
    return v->value_or("(absent)");
  }
};

TEST_F(SettingsTest, AbsentAndEmptyDiffer) {
  EXPECT_EQ(value("k"), "(absent)");
  ASSERT_TRUE(db->set_setting("k", ""));
  EXPECT_EQ(value("k"), "");
  ASSERT_TRUE(db->delete_setting("k"));
  EXPECT_EQ(value("k"), "(absent)");
  // Deleting a key that has no row counts as success, so callers need not look first.
  EXPECT_TRUE(db->delete_setting("never there"));
}

TEST_F(SettingsTest, SetTwiceKeepsOneRowAndQueuesOnlyRealChanges) {
  sql("INSERT INTO sync_setting_key VALUES ('budgets'); UPDATE sync_state SET on_ = 1;");
  // The second text is the running total of queued rows, not the number added by that step: the
  // first write makes 1, the same text again leaves 1, and a different text makes 2.
  const std::pair<const char*, const char*> steps[] = {
      {"first", "1"}, {"first", "1"}, {"second", "2"}};
  for (const auto& [text, queued] : steps) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(db->set_setting("budgets", text));
    EXPECT_EQ(q("SELECT count(*) FROM sync_outbox"), queued);
  }
  EXPECT_EQ(q("SELECT key, value FROM setting"), "budgets|second");
}

TEST_F(SettingsTest, CompareAndSet) {
  ASSERT_TRUE(db->set_setting("seq", "5"));
  const struct {
    const char* key;
    const char* expected;
    bool replaced;
    // The cases share one store and run in order, so "seq" must still hold "5" after the two
    // refusals for the third case to replace it. The comparison is exact: "5 " with its trailing
    // space does not match "5". An absent key does not match an expected "" either, and no row is
    // created for it.
    const char* after;
  } cases[] = {
      {"seq", "4", false, "5"},
      {"seq", "5 ", false, "5"},
      {"seq", "5", true, "6"},
      {"absent", "", false, "(absent)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.expected);
    auto r = db->replace_setting_if(c.key, c.expected, "6");
    // A mismatch is not an error: the call succeeds and carries false. Only the inner value says
    // whether the text was replaced.
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, c.replaced);
    EXPECT_EQ(value(c.key), c.after);
  }
}

TEST_F(SettingsTest, SetIfAbsentKeepsTheFirstText) {
  EXPECT_EQ(db->set_setting_if_absent("device", "first").value(), "first");
  // The call returns the text that holds afterwards, so a caller that comes second learns "first"
  // and not the text it offered.
  EXPECT_EQ(db->set_setting_if_absent("device", "second").value(), "first");
  EXPECT_EQ(value("device"), "first");
}

TEST_F(SettingsTest, PrefixesAreTextNotPatterns) {
  // These keys would expose a LIKE pattern: "_" would let "mcpXproposal:1" match "mcp_proposal:",
  // "%" would let "abc" match "a%", and SQLite's LIKE ignores ASCII case, which would bring
  // "Sync.a" in under "sync.".
  for (const char* key : {"sync.seq", "sync.clock", "syncx", "Sync.a", "mcp_proposal:2",
                          "mcp_proposal:10", "mcpXproposal:1", "a%b", "abc"}) {
    ASSERT_TRUE(db->set_setting(key, "v"));
  }
  // Keys are expected in byte order, so "mcp_proposal:10" comes before "mcp_proposal:2" and
  // capitals come before small letters. An empty prefix lists every key, and a prefix without
  // matches gives an empty list, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {"sync.", "sync.clock sync.seq"},
      {"mcp_proposal:", "mcp_proposal:10 mcp_proposal:2"},
      {"a%", "a%b"},
      {"",
       "Sync.a a%b abc mcpXproposal:1 mcp_proposal:10 mcp_proposal:2 sync.clock sync.seq syncx"},
      {"none", ""},
  };
  for (const auto& [prefix, want] : cases) {
    SCOPED_TRACE(prefix);
    auto listed = db->settings_with_prefix(prefix);
    ASSERT_TRUE(listed) << listed.error().text();
    std::string keys;
    for (const auto& [key, text] : *listed) keys += (keys.empty() ? "" : " ") + key;
    EXPECT_EQ(keys, want);
  }
}

TEST_F(SettingsTest, EraseKeepsOnlyTheListedKeysAndTheCategories) {
  // Both rounds use the same store, so the second also shows that it can be filled again after an
  // erase. Category 12 survives the first round, which is why its insert below says OR IGNORE.
  const std::vector<std::vector<std::string>> keeps = {{}, {"terms_accepted"}};
  for (const auto& keep : keeps) {
    SCOPED_TRACE(keep.size());
    const auto a = account();
    const auto l = std::to_string(line(a, "k"));
    sql(("INSERT OR IGNORE INTO category(id, name, kind) VALUES (12, 'Food', 'expense');"
         "INSERT INTO split(txn_id, category_id, cents) VALUES (" +
         l +
         ", 12, 1);"
         "INSERT INTO person(name, birth_date) VALUES ('P', '1980-01-01');"
         "INSERT INTO document(name, kind, added, size, content) VALUES ('r', 'R', 'd', 0, x'');"
         "INSERT INTO txn_trash(id, deleted_at, row_json) VALUES (99, 'd', '{}');"
         "INSERT INTO bank_account VALUES ('ba', 'item', " +
         std::to_string(a) +
         ");"
         "INSERT INTO import_span(account_id, first_day, last_day) VALUES (" +
         std::to_string(a) +
         ", 'a', 'b');"
         "INSERT INTO category_former_name VALUES (12, 'Meals', 1);")
            .c_str());
    ASSERT_TRUE(fin_db::history::set_history_actor(*db, "rule"));
    // Only "terms_accepted" is ever on the keep list; the other two keys must go in both rounds.
    for (const char* key : {"terms_accepted", "user_rules", "sync.seq"}) {
      ASSERT_TRUE(db->set_setting(key, "v"));
    }

    sql("INSERT OR REPLACE INTO account_block_sum VALUES (0, 1, 0, -450)");  // kept sums
    ASSERT_TRUE(db->erase_personal_data(keep));
    // group_concat over no rows yields NULL, which is how an emptied table shows here.
    EXPECT_EQ(q("SELECT group_concat(key) FROM setting"), keep.empty() ? "NULL" : "terms_accepted");
    for (const char* table :
         {"txn", "split", "account", "person", "document", "txn_trash", "txn_history",
          "bank_account", "import_span", "category_former_name", "account_block_sum"}) {
      EXPECT_EQ(q(std::string("SELECT count(*) FROM ") + table), "0") << table;
    }
    // The category itself stays, while its former name "Meals" was counted as gone above.
    EXPECT_EQ(q("SELECT name FROM category"), "Food");
    EXPECT_EQ(q("SELECT who FROM history_actor"), "rule");
    EXPECT_EQ(q("SELECT count(*) FROM sync_state"), "1");
  }
}

}  // namespace
}  // namespace fin_db::testing
