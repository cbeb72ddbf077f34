/*
 * Checks rename_in, which changes a category's name in place inside the JSON value of one setting.
 * The setting's name decides which spots hold categories, so the same word must change in one spot
 * and stay in another. Every case runs through one helper that parses the text, renames and writes
 * it out again, and the results are compared as exact text, which makes the order of keys count as
 * well. No database is involved.
 */
#include <gtest/gtest.h>

#include "fin_app/books/categories.hpp"

namespace {

using fin_app::categories::rename_in;
using fin_core::json::OrderedJson;

// Most cases rename Food to Meals, so those are the defaults; the field-name cases pass their own
// pair.
std::string renamed(std::string_view setting, std::string_view before,
                    std::string_view from = "Food", std::string_view to = "Meals") {
  OrderedJson value = OrderedJson::parse(before);
  rename_in(setting, value, from, to);
  return value.dump();
}

// Both texts must be compact JSON, without spaces between tokens, since after is compared with the
// dumped value character by character.
struct Case {
  const char* setting;
  const char* before;
  const char* after;
};

TEST(RenameIn, ListsOfNames) {
  // A rename onto a name already in the list leaves one entry, at the first place either name
  // held: Meals, Food, Travel, Food becomes Meals, Travel.
  const Case cases[] = {
      {"categories.hidden", R"(["Food","Dining","Food"])", R"(["Meals","Dining"])"},
      {"categories.hidden", R"(["Food","Meals"])", R"(["Meals"])"},
      {"categories.hidden", R"(["Meals","Food","Travel","Food"])", R"(["Meals","Travel"])"},
      {"categories.hidden", R"(["food","Food "])", R"(["food","Food "])"},  // exact names only
      {"categories.hidden", R"({"Food":1})", R"({"Food":1})"},              // not a list
      {"budgets", R"({"monthly":{},"rollover":["Food","*"]})",
       R"({"monthly":{},"rollover":["Meals","*"]})"},
  };
  for (const Case& c : cases) {
    // A failed expectation does not stop the loop, so the trace tells which row it came from.
    SCOPED_TRACE(c.before);
    EXPECT_EQ(renamed(c.setting, c.before), c.after);
  }
}

TEST(RenameIn, MapsKeyedByCategory) {
  // When both names have an entry, whole amounts are added, 50000 + 20000 = 70000. Where they
  // cannot be added, as with 1.5, a text, or a sum beyond 64 bits, the entry of the new name stays
  // as it was and the old one goes.
  const Case cases[] = {
      {"budgets", R"({"monthly":{"Food":50000,"Meals":20000},"rollover":[]})",
       R"({"monthly":{"Meals":70000},"rollover":[]})"},
      {"budgets.business", R"({"monthly":{"Food":1.5,"Meals":2}})", R"({"monthly":{"Meals":2}})"},
      {"budgets", R"({"monthly":{"Food":9223372036854775807,"Meals":1}})",
       R"({"monthly":{"Meals":1}})"},  // no sum past 64 bits
      {"budget.kinds", R"({"Food":"fixed","Meals":"flexible"})", R"({"Meals":"flexible"})"},
      {"schedule_c_map", R"({"Food":50000,"Meals":"Line 24b"})", R"({"Meals":"Line 24b"})"},
      // The moved entry takes its place in byte order, as the maps are written.
      {"spending.needs", R"({"Alpha":true,"Food":false,"Zoo":true})",
       R"({"Alpha":true,"Meals":false,"Zoo":true})"},
      // A group called like the category is a group name, not a category.
      {"categories.groups", R"({"Food":"Food","Rent":"Food"})",
       R"({"Meals":"Food","Rent":"Food"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(renamed(c.setting, c.before), c.after);
  }
}

TEST(RenameIn, RecordsNamingCategories) {
  // In a smart rule the names sit in the condition's categories, the action's category and the
  // parts of a split. The rule's own name, the merchant text and the tags keep the word Food,
  // because there it is not a category.
  const Case cases[] = {
      {"smart_rules",
       R"([{"id":1,"name":"Food","enabled":true,"when":{"merchant":{"how":"contains","text":"Food"},"categories":["Food"]},"then":{"category":"Food","addTags":["Food"]}}])",
       R"([{"id":1,"name":"Food","enabled":true,"when":{"merchant":{"how":"contains","text":"Food"},"categories":["Meals"]},"then":{"category":"Meals","addTags":["Food"]}}])"},
      {"smart_rules",
       R"([{"id":2,"then":{"split":[{"category":"Food","basisPoints":5000},{"category":"Rent","basisPoints":5000}]}}])",
       R"([{"id":2,"then":{"split":[{"category":"Meals","basisPoints":5000},{"category":"Rent","basisPoints":5000}]}}])"},
      // A "category" holding anything but a text is only compared, never walked.
      {"smart_rules", R"([{"id":3,"then":{"category":{"Food":1}}}])",
       R"([{"id":3,"then":{"category":{"Food":1}}}])"},
      // Merchant stems are merchants, whatever they read like.
      {"split_rules", R"({"Food":[{"category":"Food","basisPoints":10000}]})",
       R"({"Food":[{"category":"Meals","basisPoints":10000}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(renamed(c.setting, c.before), c.after);
  }
}

// Categories named like the fields of the records that name them.
TEST(RenameIn, CategoriesNamedLikeFields) {
  // The category is called id, the same as the rule's own key, so replacing every matching key or
  // text would damage the record.
  const std::string rule =
      R"([{"id":7,"name":"x","enabled":true,"when":{"categories":["id"]},"then":{"category":"id","hide":true}}])";
  // Only the two values change; the key holding 7 stays.
  EXPECT_EQ(
      renamed("smart_rules", rule, "id", "Identity"),
      R"([{"id":7,"name":"x","enabled":true,"when":{"categories":["Identity"]},"then":{"category":"Identity","hide":true}}])");
  // No category in the rule is called name or then, so these renames must return the text
  // untouched even though both words occur as keys.
  EXPECT_EQ(renamed("smart_rules", rule, "name", "Names"), rule);
  EXPECT_EQ(renamed("smart_rules", rule, "then", "After"), rule);
  // Key and value read the same here, and only the value is the category.
  EXPECT_EQ(renamed("split_rules", R"({"cafe":[{"category":"category","basisPoints":10000}]})",
                    "category", "Cafe"),
            R"({"cafe":[{"category":"Cafe","basisPoints":10000}]})");
  EXPECT_EQ(renamed("split_rules", R"({"cafe":[{"category":"x","basisPoints":10000}]})",
                    "basisPoints", "Points"),
            R"({"cafe":[{"category":"x","basisPoints":10000}]})");
  // Each of the two field names is also used as a category, in the other field: rollover has a
  // budget of 100, and monthly is in the rollover list.
  const std::string budgets = R"({"monthly":{"rollover":100},"rollover":["monthly"]})";
  // The list entry changes, while the outer monthly key has to stay or the budgets would no longer
  // be found under it.
  EXPECT_EQ(renamed("budgets", budgets, "monthly", "Monthly bills"),
            R"({"monthly":{"rollover":100},"rollover":["Monthly bills"]})");
  // The reverse case: the key inside monthly changes and the outer rollover key stays.
  EXPECT_EQ(renamed("budgets", budgets, "rollover", "Carry"),
            R"({"monthly":{"Carry":100},"rollover":["monthly"]})");
}

TEST(RenameIn, LeavesOtherShapesAndNames) {
  // "*" is a side's overall budget, never a category.
  const std::string budgets = R"({"monthly":{"*":100,"Food":5},"rollover":["*"]})";
  // The star is refused on both sides, as the old name and as the new one. Otherwise a category's
  // 5 could be merged into the overall 100.
  EXPECT_EQ(renamed("budgets", budgets, "*", "Stars"), budgets);
  EXPECT_EQ(renamed("budgets", budgets, "Food", "*"), budgets);
  // A setting that rename_in does not handle comes back as it was, even with the name in it.
  EXPECT_EQ(renamed("categories.aliases", R"([["Food","Dining"]])"), R"([["Food","Dining"]])");
  // A list where budgets are kept as an object, and below an object where smart rules are kept as
  // a list: the wrong shape is left alone.
  EXPECT_EQ(renamed("budgets", R"(["Food"])"), R"(["Food"])");
  EXPECT_EQ(renamed("smart_rules", R"({"Food":1})"), R"({"Food":1})");
  // Renaming to the same name must not drop the entry as a duplicate of itself.
  EXPECT_EQ(renamed("categories.hidden", R"(["Food"])", "Food", "Food"), R"(["Food"])");
}

}  // namespace
