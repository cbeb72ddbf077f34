// Setting overlays: merge patches, item differences, their JSON and the round trip.
#include "fin_app/planning/overlay.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using fin_app::overlay::Json;
namespace ov = fin_app::overlay;

Json j(const char* text) {
  return Json::parse(text);
}

// A null in the patch removes the member, an object merges member by member, and anything else,
// arrays included, replaces the old value whole. A target that is not an object counts as an empty
// one when the patch is an object: [1,2] patched with {"a":"b","c":null} becomes {"a":"b"}. A null
// already in the target stays if the patch doesn't name it.
TEST(Overlay, MergePatchFollowsTheStandardsExamples) {
  struct Case {
    const char* target;
    const char* patch;
    const char* result;
  };
  const Case cases[] = {
      {R"({"a":"b"})", R"({"a":"c"})", R"({"a":"c"})"},
      {R"({"a":"b"})", R"({"b":"c"})", R"({"a":"b","b":"c"})"},
      {R"({"a":"b"})", R"({"a":null})", R"({})"},
      {R"({"a":"b","b":"c"})", R"({"a":null})", R"({"b":"c"})"},
      {R"({"a":["b"]})", R"({"a":"c"})", R"({"a":"c"})"},
      {R"({"a":"c"})", R"({"a":["b"]})", R"({"a":["b"]})"},
      {R"({"a":{"b":"c"}})", R"({"a":{"b":"d","c":null}})", R"({"a":{"b":"d"}})"},
      {R"({"a":[{"b":"c"}]})", R"({"a":[1]})", R"({"a":[1]})"},
      {R"(["a","b"])", R"(["c","d"])", R"(["c","d"])"},
      {R"({"a":"b"})", R"(["c"])", R"(["c"])"},
      {R"({"a":"foo"})", "null", "null"},
      {R"({"a":"foo"})", R"("bar")", R"("bar")"},
      {R"({"e":null})", R"({"a":1})", R"({"a":1,"e":null})"},
      {R"([1,2])", R"({"a":"b","c":null})", R"({"a":"b"})"},
      {R"({})", R"({"a":{"bb":{"ccc":null}}})", R"({"a":{"bb":{}}})"},
  };
  for (const Case& c : cases) {
    Json target = j(c.target);
    // The merge changes its first argument in place, so the target is parsed anew for each case.
    ov::merge_patch(target, j(c.patch));
    EXPECT_TRUE(ov::same(target, j(c.result)))
        << c.target << " + " << c.patch << " = " << target.dump();
  }
}

// An integer and a floating-point number differ even when their values are equal, and this holds
// inside nested values too. How an integer came about doesn't matter: a parsed 7 equals one built
// from a signed 64-bit value.
TEST(Overlay, EqualityIsStrictAboutNumbers) {
  EXPECT_FALSE(ov::same(j("1"), j("1.0")));
  EXPECT_TRUE(ov::same(j("-3"), Json(-3)));
  EXPECT_TRUE(ov::same(j("7"), Json(std::int64_t{7})));
  EXPECT_FALSE(ov::same(j(R"({"a":[1]})"), j(R"({"a":[1.0]})")));
  // A patch is made where only the kind of number changed.
  EXPECT_TRUE(ov::make_patch(j(R"({"a":1})"), j(R"({"a":1.0})")));
  // The order of an object's members is no difference, so no patch is made.
  EXPECT_FALSE(ov::make_patch(j(R"({"b":2,"a":1})"), j(R"({"a":1,"b":2})")));
  // New members set to null are dropped, so such a target needs no patch.
  EXPECT_FALSE(ov::make_patch(j(R"({"a":1})"), j(R"({"a":1,"z":null})")));
}

// Fresh ids "n1", "n2", … in order.
struct Ids {
  // Raised before use, so the first id is "n1".
  int n = 0;
  ov::IdMaker maker() {
    // The function holds a pointer to this object, so the Ids must live as long as the maker is in
    // use.
    return [this] { return "n" + std::to_string(++n); };
  }
};

// Names the member whose items are compared one by one by id. Arrays elsewhere are replaced whole,
// as the "tags" case shows.
constexpr std::array<std::string_view, 1> kPeople = {"people"};
// Used where the value is itself the list. The same name is then the key under "lists" in the
// difference.
constexpr std::array<std::string_view, 1> kWhole = {""};

// Each row is diffed, written as JSON, resolved over its base and read back. Changed and added
// items are recorded in the target's order, followed by the items left out: base a, b against
// target b, c gives b changed, c added, a out. The order itself isn't recorded, so resolving keeps
// the base's order and puts added items last.
TEST(Overlay, DiffAndResolve) {
  struct Case {
    const char* what;
    const char* base;
    const char* target;
    bool whole;            // the value is itself the list
    const char* diff;      // its JSON
    const char* resolved;  // resolving it over the base
  };
  // A null in the last column means that resolving gives back the target exactly. The other rows
  // spell out what is lost or altered: order, repeated or missing ids, and items without an id,
  // which can't be left out. In the case with 5 in the base list, the target has no list at all,
  // yet 5 survives the resolve because there is no id to mark as out.
  const Case cases[] = {
      {"equal values", R"({"x":1,"people":[{"id":"a","v":1}]})",
       R"({"x":1,"people":[{"id":"a","v":1}]})", false, "{}", nullptr},
      {"reordering is not kept", R"({"people":[{"id":"a"},{"id":"b"}]})",
       R"({"people":[{"id":"b"},{"id":"a"}]})", false, "{}",
       R"({"people":[{"id":"a"},{"id":"b"}]})"},
      {"a changed item", R"({"people":[{"id":"a","v":1,"w":2}]})",
       R"({"people":[{"id":"a","v":3,"w":2}]})", false,
       R"({"lists":{"people":[["a",{"kind":"changed","patch":{"v":3}}]]}})", nullptr},
      {"an added item keeps its id and goes last", R"({"people":[{"id":"a"}]})",
       R"({"people":[{"id":"z"},{"id":"a"}]})", false,
       R"({"lists":{"people":[["z",{"kind":"added","item":{"id":"z"}}]]}})",
       R"({"people":[{"id":"a"},{"id":"z"}]})"},
      {"a left-out item comes after the others", R"({"people":[{"id":"a"},{"id":"b"}]})",
       R"({"people":[{"id":"b","v":1},{"id":"c"}]})", false,
       R"({"lists":{"people":[["b",{"kind":"changed","patch":{"v":1}}],["c",{"kind":"added","item":{"id":"c"}}],["a",{"kind":"out"}]]}})",
       nullptr},
      {"a repeated base id gets a fresh id", R"({"people":[{"id":"a"}]})",
       R"({"people":[{"id":"a"},{"id":"a","v":2}]})", false,
       R"({"lists":{"people":[["n1",{"kind":"added","item":{"id":"n1","v":2}}]]}})",
       R"({"people":[{"id":"a"},{"id":"n1","v":2}]})"},
      {"a repeated new id gets a fresh id", R"({"people":[]})",
       R"({"people":[{"id":"q"},{"id":"q"}]})", false,
       R"({"lists":{"people":[["q",{"kind":"added","item":{"id":"q"}}],["n1",{"kind":"added","item":{"id":"n1"}}]]}})",
       R"({"people":[{"id":"q"},{"id":"n1"}]})"},
      {"an anonymous new item is given the fresh id", R"({"people":[]})",
       R"({"people":[{"v":1},7]})", false,
       R"({"lists":{"people":[["n1",{"kind":"added","item":{"id":"n1","v":1}}],["n2",{"kind":"added","item":7}]]}})",
       R"({"people":[{"id":"n1","v":1},7]})"},
      {"equal anonymous items cost nothing", R"({"people":[7,{"v":1}]})",
       R"({"people":[{"v":1},7]})", false, "{}", R"({"people":[7,{"v":1}]})"},
      {"a target without the list leaves the ids out", R"({"people":[{"id":"a"},5]})", R"({"x":1})",
       false, R"({"patch":{"x":1},"lists":{"people":[["a",{"kind":"out"}]]}})",
       R"({"people":[5],"x":1})"},
      {"a base without the list adds it", R"({"x":1})", R"({"x":1,"people":[{"id":"a"}]})", false,
       R"({"lists":{"people":[["a",{"kind":"added","item":{"id":"a"}}]]}})", nullptr},
      {"a null base builds the object", "null", R"({"x":1,"people":[{"id":"a"}]})", false,
       R"({"patch":{"x":1},"lists":{"people":[["a",{"kind":"added","item":{"id":"a"}}]]}})",
       nullptr},
      {"a removed member is null in the patch", R"({"x":1,"y":2})", R"({"y":2})", false,
       R"({"patch":{"x":null}})", nullptr},
      {"a new null member is not recorded", R"({"y":2})", R"({"y":2,"x":null})", false, "{}",
       R"({"y":2})"},
      {"an array outside the lists is replaced whole", R"({"tags":[1,2,3]})", R"({"tags":[1,2,4]})",
       false, R"({"patch":{"tags":[1,2,4]}})", nullptr},
      {"a value that is itself the list has no patch", R"([{"id":"a1","targetCents":1000000}])",
       R"([{"id":"a1","targetCents":1500000},{"name":"new"}])", true,
       R"({"lists":{"":[["a1",{"kind":"changed","patch":{"targetCents":1500000}}],["n1",{"kind":"added","item":{"id":"n1","name":"new"}}]]}})",
       R"([{"id":"a1","targetCents":1500000},{"id":"n1","name":"new"}])"},
      {"a base list with a repeated id compares the last",
       R"({"people":[{"id":"a","v":1},{"id":"a","v":2}]})", R"({"people":[{"id":"a","v":2}]})",
       false, "{}", R"({"people":[{"id":"a","v":1},{"id":"a","v":2}]})"},
  };
  for (const Case& c : cases) {
    // A new counter for each case, so the fresh ids in the table start at "n1" in every row.
    Ids ids;
    const std::span<const std::string_view> lists =
        c.whole ? std::span<const std::string_view>(kWhole)
                : std::span<const std::string_view>(kPeople);
    // The maker is called only for items that need a fresh id. For an object the new id is also
    // written into the item; a plain 7 has nowhere to hold it, so there the id is just the key of
    // the entry.
    const ov::SettingDiff d = ov::diff(j(c.base), j(c.target), lists, ids.maker());
    EXPECT_TRUE(ov::same(ov::to_json(d), j(c.diff))) << c.what << ": " << ov::to_json(d).dump();
    // A difference counts as empty exactly when its JSON is an empty object, so neither form may
    // report a change that the other lacks.
    EXPECT_EQ(d.is_empty(), std::string_view(c.diff) == "{}") << c.what;
    // Resolving uses the same list names as the diff, since the recorded items are found under
    // them.
    const Json resolved = ov::resolve(j(c.base), d, lists);
    const Json expected = j(c.resolved ? c.resolved : c.target);
    EXPECT_TRUE(ov::same(resolved, expected)) << c.what << ": " << resolved.dump();
    // The stored form reads back as the same difference.
    auto back = ov::setting_diff_from_json(ov::to_json(d));
    // Stops here on a failed read, because the next check looks inside the result.
    ASSERT_TRUE(back) << c.what << ": " << back.error();
    EXPECT_TRUE(ov::same(*back, d)) << c.what;
  }
}

TEST(Overlay, ResolvingOverAChangedBase) {
  // Built by hand, so it stands for a difference stored earlier while the base went on changing.
  // The item "y", which the difference doesn't mention, comes through as it is.
  ov::SettingDiff d;
  d.lists["people"] = {{"gone", ov::Changed{j(R"({"v":1})")}},
                       {"late", ov::Added{j(R"({"id":"late","v":2})")}},
                       {"x", ov::Out{}}};
  // A change or an omission of an id the base no longer has does nothing; an added id that
  // the base has since gained stays, and the added item comes as well.
  const Json resolved = ov::resolve(j(R"({"people":[{"id":"late"},{"id":"y"}]})"), d, kPeople);
  EXPECT_TRUE(ov::same(resolved, j(R"({"people":[{"id":"late"},{"id":"y"},{"id":"late","v":2}]})")))
      << resolved.dump();
}

TEST(Overlay, ANullPatchReadsBackAsNone) {
  Ids ids;
  // Going from an object to null can't be told member by member, so the patch is the value null
  // itself.
  const ov::SettingDiff d = ov::diff(j(R"({"x":1})"), j("null"), kPeople, ids.maker());
  // The patch is present and holds null, which in memory is distinct from having no patch.
  ASSERT_TRUE(d.patch);
  EXPECT_TRUE(d.patch->is_null());
  EXPECT_EQ(ov::to_json(d).dump(), R"({"patch":null})");
  auto back = ov::setting_diff_from_json(ov::to_json(d));
  ASSERT_TRUE(back);
  // In JSON a null patch and a missing one read the same, so this difference doesn't survive the
  // round trip: it comes back empty, and resolving it would leave the base alone.
  EXPECT_FALSE(back->patch);
  EXPECT_TRUE(back->is_empty());
}

TEST(Overlay, ReadersTakeBothShapesAndRefuseBadKinds) {
  // The array form goes by position: the patch first, then the lists. An item difference is its
  // kind followed by the patch, if it has one.
  auto arrays = ov::setting_diff_from_json(
      j(R"([{"x":1},{"people":[["a",["changed",{"v":1}]],["b",["out"]]]}])"));
  ASSERT_TRUE(arrays) << arrays.error();
  // Compared as text, so the order counts too. Whichever shape was read, the object shape is
  // written.
  EXPECT_EQ(
      ov::to_json(*arrays).dump(),
      R"({"lists":{"people":[["a",{"kind":"changed","patch":{"v":1}}],["b",{"kind":"out"}]]},"patch":{"x":1}})");
  // The kind may come after the member it explains, so the reader can't rely on seeing it first.
  auto kind_later = ov::item_diff_from_json(j(R"({"item":3,"kind":"added"})"));
  ASSERT_TRUE(kind_later);
  EXPECT_TRUE(ov::same(*kind_later, ov::ItemDiff(ov::Added{Json(3)})));
  // In turn: an unknown kind, a change without its patch, a patch without a kind, an array without
  // a kind, and a value that is neither object nor array.
  for (const char* bad :
       {R"({"kind":"moved"})", R"({"kind":"changed"})", R"({"patch":{}})", "[]", "3"})
    EXPECT_FALSE(ov::item_diff_from_json(j(bad))) << bad;
  // An entry needs both the id and its difference. One bad entry fails the whole read instead of
  // being skipped.
  EXPECT_FALSE(ov::setting_diff_from_json(j(R"({"lists":{"people":[["a"]]}})")));
}

}  // namespace
