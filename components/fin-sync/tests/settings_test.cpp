/*
 * Pins how a stored setting is split into fields that can be compared and merged one by one, and
 * how it is put back together. Text goes through setting_fields to a map of path to JSON value,
 * diff picks out what differs from a known map, and setting_text lays fields over the current text
 * to give the new one; flatten, put_in_list and rebuild are also tested directly on parsed JSON.
 * The shape found for a key decides how deep the split goes. A JSON null in a field stands for
 * removal throughout, except where a whole parsed value is itself set to null. Most tests are
 * tables of cases compared as dumped text.
 */
#include "fin_sync/settings.hpp"

#include <gtest/gtest.h>

namespace {

namespace settings = fin_sync::settings;
using settings::FieldMap;
using settings::Json;
using settings::SettingShape;

Json j(const char* text) {
  return Json::parse(text);
}

// A field map shown with "/" for the separator, one "path=value" per field.
std::string show(const FieldMap& fields) {
  // Fields appear in the map's own order, so the expected strings below must list their paths that
  // way. An empty path prints as a bare "=value", which is how a value kept whole shows up.
  std::string out;
  for (const auto& [path, value] : fields) {
    std::string p = path;
    std::replace(p.begin(), p.end(), settings::SEPARATOR, '/');
    if (!out.empty()) out += ' ';
    out += p + "=" + value.dump();
  }
  return out;
}

// The reverse of show for paths: "/" in a test literal becomes the real separator, so "b/c" means
// member c inside b. Values are parsed as JSON, so text needs its own quotes and "null" gives a
// JSON null rather than a missing field. A path given twice keeps its first value, because emplace
// doesn't overwrite.
FieldMap fields(std::initializer_list<std::pair<std::string, const char*>> items) {
  FieldMap out;
  for (const auto& [path, value] : items) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', settings::SEPARATOR);
    out.emplace(p, Json::parse(value));
  }
  return out;
}

// The key must be in the table: shape_of gives a null pointer for an unknown key, and this
// dereferences it unchecked. The reference is to the shape shape_of points at, which lets the case
// tables store its address.
const SettingShape& shape(const char* key) {
  return *settings::shape_of(key);
}

// Adding, removing or reordering settings at either end of the table must be matched here. The
// last two checks show that lookup is exact: a different case or an unlisted key finds nothing.
TEST(SettingsTable, TwentyNineKeysWithTheirShapes) {
  EXPECT_EQ(settings::kSyncedSettings.size(), 29u);
  EXPECT_EQ(settings::kSyncedSettings.front().key, "household");
  EXPECT_EQ(settings::kSyncedSettings.back().key, "refine.kept");
  EXPECT_EQ(shape("household").lists.size(), 1u);
  EXPECT_EQ(shape("household").lists[0].name, "people");
  EXPECT_EQ(shape("user_rules").id_key, "contains");
  EXPECT_EQ(shape("goals").id_key, "name");
  EXPECT_EQ(shape("smart_rules").id_key, "id");
  EXPECT_EQ(shape("side_rules").kind, SettingShape::Kind::Whole);
  EXPECT_EQ(shape("budgets").kind, SettingShape::Kind::Object);
  EXPECT_EQ(settings::shape_of("sync.household"), nullptr);
  EXPECT_EQ(settings::shape_of("Budgets"), nullptr);
}

// An id is always compared as text: a string gives its bare characters, other values their compact
// dump with object keys sorted. So the number 7 and the string "7" name the same entry. A null id,
// a missing one, or an entry that is no object gives no id.
TEST(SettingsEntryId, ByTheIdMember) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"id":"r1"})", "r1"},
      {R"({"id":7})", "7"},
      {R"({"id":true})", "true"},
      {R"({"id":1.5})", "1.5"},
      {R"({"id":{"b":1,"a":2}})", R"({"a":2,"b":1})"},
      {R"({"id":null})", std::nullopt},
      {R"({"name":"x"})", std::nullopt},
      {R"("r1")", std::nullopt},
  };
  for (const auto& [entry, id] : cases) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(settings::entry_id(j(entry), "id"), id);
  }
}

TEST(SettingsFlatten, Shapes) {
  // A local copy gives the table an address to point at, as the other cases do with shapes from
  // the lookup.
  const SettingShape whole = settings::WHOLE;
  struct Case {
    const char* name;
    const char* value;
    const SettingShape* shape;
    const char* want;
  };
  // With the household shape, {"name":"Us","people":[{"id":"p1"}]} becomes name="Us" and
  // people/p1={"id":"p1"}. One entry without an id makes its list travel whole, since that entry
  // would have no path of its own. An empty list yields no field, while an empty member object
  // such as fun stays as fun={}. Objects are opened one level only, so a/b keeps {"c":1} as its
  // value.
  const Case cases[] = {
      {"whole", R"({"a":1})", &whole, R"(={"a":1})"},
      {"rules by contains",
       R"([{"contains":"cafe","category":"Food"},{"contains":"gas","category":"Car"}])",
       &shape("user_rules"),
       R"(cafe={"category":"Food","contains":"cafe"} gas={"category":"Car","contains":"gas"})"},
      {"a rule without an id: the list whole", R"([{"contains":"cafe"},{"contains":null}])",
       &shape("user_rules"), R"(=[{"contains":"cafe"},{"contains":null}])"},
      {"same id twice: the later", R"([{"name":"a","v":1},{"name":"a","v":2}])", &shape("goals"),
       R"(a={"name":"a","v":2})"},
      {"a list setting that is no list", R"({"contains":"x"})", &shape("user_rules"),
       R"(={"contains":"x"})"},
      {"people by id", R"({"name":"Us","people":[{"id":"p1"},{"id":"p2","age":3}]})",
       &shape("household"), R"(name="Us" people/p1={"id":"p1"} people/p2={"age":3,"id":"p2"})"},
      {"people without ids travel whole", R"({"people":[{"id":"p1"},{"age":3}]})",
       &shape("household"), R"(people=[{"id":"p1"},{"age":3}])"},
      {"an empty list adds nothing", R"({"people":[],"name":"Us"})", &shape("household"),
       R"(name="Us")"},
      {"one level of objects",
       R"({"food":{"limit":100,"rollover":true},"fun":{},"car":[1],"misc":5})", &shape("budgets"),
       R"(car=[1] food/limit=100 food/rollover=true fun={} misc=5)"},
      {"deeper values go whole", R"({"a":{"b":{"c":1}}})", &shape("budgets"), R"(a/b={"c":1})"},
      {"people as an object", R"({"people":{"p1":1}})", &shape("household"), R"(people/p1=1)"},
      {"an object setting that is no object", "[1]", &shape("budgets"), "=[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(settings::flatten(j(c.value), *c.shape)), c.want);
  }
}

// Values that differ from the known map or are new to it come out as they are now, and paths that
// have gone come out as null. A path already known as null is not reported again when it is
// absent, so a removal isn't repeated.
TEST(SettingsDiff, ChangesThenRemovalsAsNull) {
  struct Case {
    const char* name;
    FieldMap now;
    FieldMap known;
    std::vector<std::pair<std::string, const char*>> want;
  };
  // In the second case a is new, b went from 1 to 2, c went from integer 3 to 3.0, and d is gone.
  // The change to c counts although the numbers are equal, so numeric equality alone would not be
  // enough. The null e gives nothing.
  const Case cases[] = {
      {"identical", fields({{"a", "1"}, {"b", "[1]"}}), fields({{"a", "1"}, {"b", "[1]"}}), {}},
      {"new, changed, kind changed, removed",
       fields({{"a", "1"}, {"b", "2"}, {"c", "3.0"}}),
       fields({{"b", "1"}, {"c", "3"}, {"d", "4"}, {"e", "null"}}),
       {{"a", "1"}, {"b", "2"}, {"c", "3.0"}, {"d", "null"}}},
      {"deleted setting", {}, fields({{"", R"("abc")"}}), {{"", "null"}}},
      {"only a null known", {}, fields({{"x", "null"}}), {}},
      {"object members in any order are the same",
       fields({{"a", R"({"x":1,"y":2})"}}),
       fields({{"a", R"({"y":2,"x":1})"}}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> got;
    // The results are dumped to text before comparing, which keeps 3 and 3.0 apart, and they go
    // into vectors, so the order of the changes is checked too.
    for (const auto& [path, value] : settings::diff(c.now, c.known))
      got.emplace_back(path, value.dump());
    std::vector<std::pair<std::string, std::string>> want;
    for (const auto& [path, value] : c.want) want.emplace_back(path, value);
    EXPECT_EQ(got, want);
  }
}

// A put replaces the first entry with its id, removes it when the value is null, or appends when
// no entry matches. Removing an unknown id changes nothing, and entries without an id, such as
// "loose", stay where they are.
TEST(SettingsPutInList, ReplacesAppendsRemoves) {
  struct Case {
    const char* list;
    std::vector<std::pair<const char*, const char*>> puts;  // id, value
    const char* want;
  };
  // In the longest case b and c are removed, the first a becomes v 9, the second a stays, and d
  // goes to the end, although d was put before a. The put of "7" removes the entry whose id is the
  // number 7, because ids match as text.
  const Case cases[] = {
      {R"([{"id":"a","v":1},{"id":"b"},{"id":"a","v":3}])",
       {{"a", R"({"id":"a","v":2})"}},
       R"([{"id":"a","v":2},{"id":"b"},{"id":"a","v":3}])"},
      {R"([{"id":"a"},{"id":"b"}])", {{"a", "null"}}, R"([{"id":"b"}])"},
      {R"([{"id":"a"}])", {{"c", "null"}}, R"([{"id":"a"}])"},
      {R"([{"id":"a"},"loose"])", {{"c", R"({"id":"c"})"}}, R"([{"id":"a"},"loose",{"id":"c"}])"},
      {R"([{"id":7}])", {{"7", "null"}}, "[]"},
      // Several at once, as one after another: each id's first entry, the new ones appended in
      // the puts' order after what stays.
      {R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"a","v":2}])",
       {{"b", "null"}, {"d", R"({"id":"d"})"}, {"a", R"({"id":"a","v":9})"}, {"c", "null"}},
       R"([{"id":"a","v":9},{"id":"a","v":2},{"id":"d"}])"},
      {R"([{"id":"x"},{"id":"y"}])",
       {{"z", R"({"id":"z"})"}, {"x", "null"}, {"w", R"({"id":"w"})"}, {"y", "null"}},
       R"([{"id":"z"},{"id":"w"}])"},
      {"[]", {{"q", "null"}, {"p", R"({"id":"p"})"}}, R"([{"id":"p"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    Json list = j(c.list);
    // Each put points at its value, so the values are all parsed before an address is taken.
    // Filling both vectors in one loop could move the values as the vector grows and leave earlier
    // puts dangling.
    std::vector<Json> values;
    for (const auto& [id, value] : c.puts) values.push_back(j(value));
    std::vector<settings::ListPut> puts;
    for (std::size_t i = 0; i < values.size(); ++i) puts.push_back({c.puts[i].first, &values[i]});
    settings::put_in_list(list, "id", puts);
    EXPECT_EQ(list.dump(), c.want);
  }
}

// Fields are laid over the current value, so whatever they don't mention stays. A current value of
// the wrong kind for the shape is replaced, not merged: {"x":1} under a list shape gives a list
// holding just the new entry.
TEST(SettingsRebuild, PutsFieldsBack) {
  struct Case {
    const char* name;
    std::optional<const char*> current;
    FieldMap fields;
    const SettingShape* shape;
    const char* want;
  };
  // An empty path means the whole value for whole and list shapes, but for an object shape it is a
  // member named "", as {"":5,"a":1} shows. A path like b/c creates b when it is missing or is no
  // object, so b going from 5 to {"c":2} is expected. Under people the second part is an entry's
  // id: p2 is replaced in place and p3 appended.
  const Case cases[] = {
      {"whole with a field", "1", fields({{"", "2"}}), &shape("side_rules"), "2"},
      {"whole with a null field", "1", fields({{"", "null"}}), &shape("side_rules"), "null"},
      {"whole without fields keeps", "[1]", {}, &shape("side_rules"), "[1]"},
      {"whole from nothing", std::nullopt, {}, &shape("side_rules"), "null"},
      {"list whole", R"([{"name":"a"}])", fields({{"", "[]"}}), &shape("goals"), "[]"},
      {"list entries in place", R"([{"name":"a","v":1},{"name":"b"}])",
       fields({{"a", R"({"name":"a","v":2})"}, {"b", "null"}, {"c", R"({"name":"c"})"}}),
       &shape("goals"), R"([{"name":"a","v":2},{"name":"c"}])"},
      {"list over a non-list", R"({"x":1})", fields({{"a", R"({"name":"a"})"}}), &shape("goals"),
       R"([{"name":"a"}])"},
      {"object: remove and nest", R"({"a":1})", fields({{"a", "null"}, {"b/c", "2"}}),
       &shape("budgets"), R"({"b":{"c":2}})"},
      {"object: a member that is no object is replaced", R"({"a":1,"b":5})",
       fields({{"a", "null"}, {"b/c", "2"}}), &shape("budgets"), R"({"b":{"c":2}})"},
      {"object: nested removal", R"({"b":{"c":2,"d":3}})", fields({{"b/c", "null"}}),
       &shape("budgets"), R"({"b":{"d":3}})"},
      {"object: list member by id", R"({"people":[{"id":"p1"},{"id":"p2"}]})",
       fields({{"people/p2", R"({"id":"p2","n":1})"}, {"people/p3", R"({"id":"p3"})"}}),
       &shape("household"), R"({"people":[{"id":"p1"},{"id":"p2","n":1},{"id":"p3"}]})"},
      {"object: list member that is no list", R"({"people":{"x":1}})",
       fields({{"people/p1", R"({"id":"p1"})"}}), &shape("household"),
       R"({"people":[{"id":"p1"}]})"},
      {"object: empty path is a member", R"({"a":1})", fields({{"", "5"}}), &shape("budgets"),
       R"({"":5,"a":1})"},
      {"object over a non-object", "[1]", fields({{"a", "1"}}), &shape("budgets"), R"({"a":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Held in a local so that the pointer passed to rebuild stays valid during the call; no
    // current value is passed as a null pointer.
    const std::optional<Json> current =
        c.current ? std::optional<Json>(j(*c.current)) : std::nullopt;
    EXPECT_EQ(settings::rebuild(current ? &*current : nullptr, c.fields, *c.shape).dump(), c.want);
  }
}

// Text that can't be split is carried whole, as a JSON string under the empty path, so its exact
// spacing survives. That covers whole shapes, unparsable text, repeated keys, the wrong kind of
// value and lists with an entry lacking an id.
TEST(SettingsText, FieldsOfStoredTextAndBack) {
  struct Case {
    const char* name;
    const char* key;
    std::optional<const char*> text;
    const char* want;
  };
  // "{}" has no fields of its own, so it also travels as text; otherwise it would look the same as
  // an absent setting, which gives an empty map.
  const Case cases[] = {
      {"absent", "budgets", std::nullopt, ""},
      {"whole keeps the text exactly", "side_rules", R"({ "a" : 1 })", R"(="{ \"a\" : 1 }")"},
      {"not JSON", "budgets", "abc", R"(="abc")"},
      {"wrong kind", "budgets", "[1]", R"(="[1]")"},
      {"flattens to nothing", "budgets", "{}", R"(="{}")"},
      {"only an empty people list", "household", R"({"people":[]})", R"(="{\"people\":[]}")"},
      {"a rule without contains", "user_rules", R"([{"contains":"a"},{"x":1}])",
       R"(="[{\"contains\":\"a\"},{\"x\":1}]")"},
      {"repeated key is not JSON here", "budgets", R"({"a":1,"a":2})", R"(="{\"a\":1,\"a\":2}")"},
      {"by field", "budgets", R"({"food":{"limit":5}})", "food/limit=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(show(settings::setting_fields(text, shape(c.key))), c.want);
  }

  struct Back {
    const char* name;
    const char* key;
    std::optional<const char*> current;
    FieldMap fields;
    std::optional<const char*> want;
  };
  // Under the empty path of a whole shape, a string comes back as its raw text without quotes, a
  // null means no setting, and other values are dumped. For the other shapes, an empty result with
  // no current text stays absent, but one built over existing text is written: removing the last
  // rule gives "[]", not nothing. Rebuilt text is compact with sorted keys, and 2.0 keeps its
  // decimal.
  const Back backs[] = {
      {"whole text whatever the current", "side_rules", "[1]", fields({{"", R"("abc")"}}), "abc"},
      {"whole null: no setting", "side_rules", "[1]", fields({{"", "null"}}), std::nullopt},
      {"whole value that is no string", "side_rules", std::nullopt,
       fields({{"", R"({"b":1,"a":2})"}}), R"({"a":2,"b":1})"},
      {"nothing from nothing", "budgets", std::nullopt, fields({{"a", "null"}}), std::nullopt},
      {"empty list from nothing", "goals", std::nullopt, {}, std::nullopt},
      {"empty object over an empty object", "budgets", "{}", {}, "{}"},
      {"unreadable current counts as none", "budgets", "oops", fields({{"a/b", "1"}}),
       R"({"a":{"b":1}})"},
      {"compact in key order", "budgets", R"({ "z" : 1, "a" : 2.0 })", fields({{"m", "3"}}),
       R"({"a":2.0,"m":3,"z":1})"},
      {"the last rule removed leaves an empty list", "user_rules", R"([{"contains":"a"}])",
       fields({{"a", "null"}}), "[]"},
  };
  for (const auto& c : backs) {
    SCOPED_TRACE(c.name);
    const auto current = c.current ? std::optional<std::string_view>(*c.current) : std::nullopt;
    const auto got = settings::setting_text(current, c.fields, shape(c.key));
    // Comparing optionals keeps an absent setting apart from one whose text is empty or "[]".
    EXPECT_EQ(got, c.want ? std::optional<std::string>(*c.want) : std::nullopt);
  }
}

// Two partners change different budget lines: each one's change survives the other's.
TEST(SettingsText, DifferentFieldsOfOneSettingBothSurvive) {
  const auto& budgets = shape("budgets");
  const std::string base = R"({"car":{"limit":50},"food":{"limit":100}})";
  const auto known = settings::setting_fields(base, budgets);
  // Both diffs are taken against the same known fields, so each holds one path: food/limit=120
  // here and car/limit=70 in theirs. Had the setting been kept whole, both would change the same
  // empty path.
  const auto mine = settings::diff(
      settings::setting_fields(R"({"car":{"limit":50},"food":{"limit":120}})", budgets), known);
  const auto theirs = settings::diff(
      settings::setting_fields(R"({"car":{"limit":70},"food":{"limit":100}})", budgets), known);
  // Starting from the known fields, the two changes touch different paths, so their order doesn't
  // matter here. On a shared path the later assignment would win.
  FieldMap merged = known;
  for (const auto& [path, value] : mine) merged[path] = value;
  for (const auto& [path, value] : theirs) merged[path] = value;
  EXPECT_EQ(settings::setting_text(base, merged, budgets),
            R"({"car":{"limit":70},"food":{"limit":120}})");
}

}  // namespace
