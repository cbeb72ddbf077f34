/*
 * Checks how the list of linked banks is written as JSON and read back. Reading fills in optional
 * fields that were left out, but refuses the whole list at a fault, with a message that gives its
 * position. Writing names all nine fields, so a short list comes back in full form.
 */
#include <gtest/gtest.h>

#include "fin_plaid/linked_item.hpp"

using fin_plaid::LinkedItem;

namespace {

// Folds both results into one string, so a row can expect either the rewritten list or the error
// text.
std::string outcome(std::string_view text) {
  const auto got = fin_plaid::read_items(text);
  return got ? fin_plaid::write_items(*got) : got.error();
}

TEST(LinkedItems, ReadingFillsDefaultsAndRefusesFaults) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([{"itemId":"i1","institution":"Hill","status":"active"}])",
       R"([{"itemId":"i1","institution":"Hill","cursor":"","status":"active","lastSynced":"",)"
       R"("lastError":"","logo":"","color":"","logoChecked":false}])"},
      {R"([{"itemId":"i1","institution":"Hill","status":"frozen","extra":{"a":1}}])",
       R"([{"itemId":"i1","institution":"Hill","cursor":"","status":"frozen","lastSynced":"",)"
       R"("lastError":"","logo":"","color":"","logoChecked":false}])"},
      {R"([["i1","Hill","c3","paused","2026-03-01","","","#aabbcc",true]])",  // field order
       R"([{"itemId":"i1","institution":"Hill","cursor":"c3","status":"paused",)"
       R"("lastSynced":"2026-03-01","lastError":"","logo":"","color":"#aabbcc","logoChecked":true}])"},
      {"[]", "[]"},
      {"[{\"itemId\":\"i1\",\n\"institution\":\"Hill\"}]",
       "missing field `status` at line 2 column 21"},
      {R"([{"itemId":"i1","institution":"Hill","status":"active","cursor":null}])",
       "invalid type for field `cursor`: null at line 1 column 68"},
      {R"([{"itemId":"i1","institution":"Hill","status":"active","logoChecked":"yes"}])",
       "invalid type for field `logoChecked`: expected a boolean at line 1 column 74"},
      {R"([{"itemId":"i1","itemId":"i2","institution":"Hill","status":"active"}])",
       "duplicate field `itemId` at line 1 column 24"},
      {R"([{"itemId":"i1","institution":"Hill","status":"active"},5])",
       "invalid type: expected an object at line 1 column 57"},
      {R"({"itemId":"i1"})", "invalid type: map, expected a sequence at line 1 column 15"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome(text), want);
  }
}

TEST(LinkedItems, ListRoundTripsInOrder) {
  const std::vector<LinkedItem> items = {
      {"i2", "Hill \"Bank\"", "c9", "login_required", "2026-03-02", "Your bank needs you…",
       "data:image/png;base64,AAAA", "#123abc", true},
      {"i1", "Caf\u00e9 Credit Union", "", "active", "", "", "", "", false},
  };
  // The list starts with i2, so a writer that sorted by id would fail here.
  const auto back = fin_plaid::read_items(fin_plaid::write_items(items));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, items);
  // Access tokens are saved under this key, apart from the list; with another prefix, tokens
  // already saved would not be found.
  EXPECT_EQ(fin_plaid::secret_key("i1"), "plaid:i1");
}

}  // namespace
