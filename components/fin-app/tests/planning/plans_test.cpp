// Alternate plans on a real store: the list, the viewed plan, a plan's own household, make-plan
// and its undo, the per-item editor, the plan cards and the comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"

namespace {

using fin_app::testing::AppTest;
namespace hh = fin_app::household;
namespace plans = fin_app::plans;
namespace sc = fin_app::scenarios;
using fin_app::overlay::Json;

// "ok", or the refusal.
template <class T, class... Ignored>
std::string said(const fin_app::Result<T>& r, Ignored...) {
  // The trailing arguments are ignored. Success reads "ok" whatever lambda a caller passes.
  return r ? "ok" : r.error().text();
}

// Writes the list as "id:name" pairs in stored order, so one comparison covers ids, names and
// order.
std::string names(const fin_app::Result<std::vector<sc::SavedScenario>>& list) {
  if (!list) return list.error().text();
  std::string out;
  for (const auto& e : *list) out += (out.empty() ? "" : ",") + std::to_string(e.id) + ":" + e.name;
  return out;
}

class PlansTest : public AppTest {
 protected:
  // The base SetUp must run first, because it creates the app that the id maker is set on. Counted
  // ids are distinct and the same on every run.
  void SetUp() override {
    AppTest::SetUp();
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
  }
  // Returns 0 after recording a failure, so the calling test goes on without a usable id.
  std::uint32_t make(std::string_view name) {
    auto e = sc::new_plan(*app, name);
    EXPECT_TRUE(e) << e.error().text();
    return e ? e->id : 0;
  }
  // Makes writes of the setting fail from now on.
  void refuse_writes_of(std::string_view key) {
    // Two triggers are needed, because the first write of a key is an insert and a later one an
    // update. Their names are fixed, so a test has to drop both before it calls this again or
    // expects the write to succeed.
    const std::string text =
        "CREATE TEMP TRIGGER refuse_put BEFORE INSERT ON main.setting WHEN NEW.key = '" +
        std::string(key) +
        "' BEGIN SELECT RAISE(ABORT, 'write refused'); END;"
        "CREATE TEMP TRIGGER refuse_change BEFORE UPDATE ON main.setting WHEN NEW.key = '" +
        std::string(key) + "' BEGIN SELECT RAISE(ABORT, 'write refused'); END;";
    ASSERT_EQ(sql(text.c_str()), "");
  }
  // The stored base household, whichever plan is being viewed.
  hh::Household base() { return *hh::stored(*app); }
  int ids_ = 0;
};

TEST_F(PlansTest, IdsNamesAndLimits) {
  set("scenarios",
      R"([{"id":1,"name":"A","changes":[],"descriptions":[]},[2,"B",[],[]],{"id":5,"name":"Café","changes":[],"descriptions":[],"updated":"2026-01-01"}])");
  // The next id is the largest plus one, 5 + 1, and the gap at 3 and 4 is not filled. The entry
  // stored as a bare array is read like the others.
  EXPECT_EQ(make("  Trip\u3000"), 6u);  // ideographic space is white space too
  EXPECT_EQ(names(sc::list(*app)), "1:A,2:B,5:Café,6:Trip");
  EXPECT_EQ(sc::scenario(*app, 6)->updated, "2026-03-15");
  struct Case {
    std::string name;
    std::string answer;
  };
  std::string accented;
  // Sixty of these are 120 bytes in UTF-8. The name is accepted below, so the limit counts
  // characters, not bytes.
  for (int i = 0; i < 60; ++i) accented += "é";
  // The order matters. "CAFÉ" folds to "cafÉ", which differs from the stored "Café", so it is
  // added. After that "cafÉ" matches it and is refused.
  const Case cases[] = {
      {"   ", "Give the plan a name of up to 60 characters."},
      {accented + "e", "Give the plan a name of up to 60 characters."},
      {"trip", "A plan with that name already exists."},
      {"CAFÉ", "ok"},  // only A to Z fold
      {"cafÉ", "A plan with that name already exists."},
      {accented, "ok"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(said(sc::new_plan(*app, c.name), [](const auto&) { return std::string("ok"); }),
              c.answer)
        << c.name;
  // Fills the list up to exactly 20, counting the entries the cases above have added.
  for (int i = static_cast<int>(sc::list(*app)->size()); i < 20; ++i) make("P" + std::to_string(i));
  EXPECT_EQ(said(sc::new_plan(*app, "one more")),
            "You can keep up to 20 alternate plans. Delete one first.");
  // Copying has the same limit but its own wording.
  EXPECT_EQ(said(sc::duplicate_scenario(*app, 1)),
            "You can keep up to 20 scenarios. Delete one first.");
  // Renaming and deleting are not limited; deleting the largest id frees it.
  EXPECT_EQ(said(sc::rename_scenario(*app, 99, "B")), "A scenario with that name already exists.");
  EXPECT_EQ(said(sc::rename_scenario(*app, 99, "Free")), "That scenario no longer exists.");
  // New entries go to the end of the list, so the last one holds the largest id.
  const std::uint32_t top = sc::list(*app)->back().id;
  ASSERT_EQ(said(sc::delete_scenario(*app, top)), "ok");
  EXPECT_EQ(make("again"), top);
}

TEST_F(PlansTest, CopiesAndMoves) {
  make("Trip");
  make("Trip copy");
  make("trip copy 2");
  make("Other");
  auto copy = sc::duplicate_scenario(*app, 1);
  ASSERT_TRUE(copy);
  // "Trip copy" is taken, and "trip copy 2" counts as taken too because case is ignored, so the
  // number goes on to 3.
  EXPECT_EQ(copy->name, "Trip copy 3");
  EXPECT_EQ(copy->id, 5u);
  // The copy stands right after its original, though its id is the newest.
  EXPECT_EQ(names(sc::list(*app)), "1:Trip,5:Trip copy 3,2:Trip copy,3:trip copy 2,4:Other");
  EXPECT_EQ(copy->updated, "2026-03-15");
  // Kept so that each move starts from the same order, 1,5,2,3,4.
  const std::string five = setting("scenarios");
  // Moving the second of five: clamped at either end, stored each time.
  struct Case {
    std::int32_t by;
    std::string order;
  };
  // Moving by 2 takes entry 5 from second to fourth place. Moving by 100 either way stops at the
  // end of the list, and 0 leaves the order alone.
  const Case cases[] = {
      {-100, "5,1,2,3,4"}, {100, "1,2,3,4,5"}, {0, "1,5,2,3,4"}, {2, "1,2,3,5,4"}};
  for (const Case& c : cases) {
    set("scenarios", five);
    auto moved = sc::move_scenario(*app, 5, c.by);
    ASSERT_TRUE(moved);
    std::string order;
    for (const auto& e : *moved) order += (order.empty() ? "" : ",") + std::to_string(e.id);
    EXPECT_EQ(order, c.order) << c.by;
    // The returned list and the stored one must agree, or the screen and the store would drift
    // apart.
    EXPECT_EQ(setting("scenarios"), sc::write_list(*moved));
  }
  const std::uint32_t long_id = make(std::string(60, 'x'));
  // The original already fills all 60 characters, so its name is cut to 54 before " copy" is
  // added. The result is 59 long and stays within the limit.
  EXPECT_EQ(sc::duplicate_scenario(*app, long_id)->name, std::string(54, 'x') + " copy");
}

TEST_F(PlansTest, AnUnreadableListFailsEveryOperation) {
  set("scenarios", R"({"not":"a list"})");
  // The reason that reading gives is the one every operation below has to repeat.
  const std::string why = said(sc::list(*app), [](const auto&) { return std::string(); });
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(said(sc::new_plan(*app, "x")), why);
  EXPECT_EQ(said(sc::rename_scenario(*app, 1, "x")), why);
  EXPECT_EQ(said(sc::duplicate_scenario(*app, 1)), why);
  EXPECT_EQ(said(sc::move_scenario(*app, 1, 1)), why);
  EXPECT_EQ(said(sc::delete_scenario(*app, 1)), why);
  // The unreadable text is left as it was. Treating it as an empty list would have overwritten it
  // on the first change.
  EXPECT_EQ(setting("scenarios"), R"({"not":"a list"})");
  set("scenarios", R"([{"id":1,"name":"A","name":"B","changes":[],"descriptions":[]}])");
  // A member given twice makes the list unreadable, rather than letting one of the two names win.
  EXPECT_NE(said(sc::list(*app), [](const auto&) { return std::string("ok"); }), "ok");
}

TEST_F(PlansTest, TheViewedPlan) {
  // With nothing stored the base plan is viewed, and its id is null.
  EXPECT_EQ(plans::to_json(*plans::viewed_plan(*app)).dump(), R"({"id":null,"name":"Base plan"})");
  for (int i = 1; i <= 7; ++i) make("P" + std::to_string(i));
  struct Case {
    const char* stored;
    std::optional<std::uint32_t> viewed;
  };
  // A plus sign and leading zeros are accepted; spaces, letters and a minus sign are not.
  // 4294967296 is 2^32, one more than 32 bits can hold, and must not wrap round to a small id. 9
  // is a proper number, but no plan has it.
  const Case cases[] = {{"+7", 7},
                        {"007", 7},
                        {" 7", std::nullopt},
                        {"7a", std::nullopt},
                        {"-7", std::nullopt},
                        {"4294967296", std::nullopt},
                        {"", std::nullopt},
                        {"9", std::nullopt},
                        {"3", 3}};
  for (const Case& c : cases) {
    set("plans.active", c.stored);
    EXPECT_EQ(*plans::active_plan(*app), c.viewed) << c.stored;
    // Reading does not tidy up the setting, even when it names no plan.
    EXPECT_EQ(setting("plans.active"), c.stored);
  }
  EXPECT_EQ(said(plans::set_active_plan(*app, 9)), "That plan no longer exists.");
  // The refused choice leaves the "3" from the last case in place.
  EXPECT_EQ(setting("plans.active"), "3");
  ASSERT_EQ(said(plans::set_active_plan(*app, std::nullopt)), "ok");
  // Going back to the base plan stores an empty text and does not remove the setting.
  EXPECT_EQ(setting("plans.active"), "");
  // Deleting the viewed entry returns to the base plan, so the next entry made under the freed
  // id is not viewed unasked.
  ASSERT_EQ(said(plans::set_active_plan(*app, 7)), "ok");
  ASSERT_EQ(said(sc::delete_scenario(*app, 7)), "ok");
  EXPECT_EQ(setting("plans.active"), "");
  // The freed id is given out again, which is why the setting had to be cleared by the deletion.
  EXPECT_EQ(make("Seven again"), 7u);
  EXPECT_EQ(*plans::active_plan(*app), std::nullopt);
}

TEST_F(PlansTest, NewPlanAndItsViewingAreOneWrite) {
  refuse_writes_of("plans.active");
  EXPECT_EQ(said(plans::new_plan_viewed(*app, "Move west")), "database error: write refused");
  // The new entry was part of the same transaction, so when the viewed plan cannot be stored the
  // list does not appear either.
  EXPECT_EQ(setting("scenarios"), "(absent)");
  ASSERT_EQ(sql("DROP TRIGGER refuse_put; DROP TRIGGER refuse_change;"), "");
  auto made = plans::new_plan_viewed(*app, "Move west");
  ASSERT_TRUE(made);
  EXPECT_EQ(plans::viewed_plan(*app)->name, "Move west");
}

TEST_F(PlansTest, APlanKeepsOnlyItsDifferences) {
  ASSERT_EQ(said(hh::save(*app, hh::Household::sample())), "ok");
  const std::uint32_t west = make("Move west");
  ASSERT_EQ(said(plans::set_active_plan(*app, west)), "ok");
  hh::Household mine = *hh::viewed(*app);
  mine.spendingCents = 6'000'050;
  mine.state = "ca";
  ASSERT_EQ(said(hh::save_viewed(*app, mine)), "ok");
  // The edit went to the viewed plan, and the base keeps its $90,000.
  EXPECT_EQ(base().spendingCents, 9'000'000);
  const auto entry = *sc::scenario(*app, west);
  ASSERT_TRUE(entry.diffs.contains("household"));
  // The difference keeps the code as given; the check saw it upper-cased.
  EXPECT_EQ(fin_app::overlay::to_json(entry.diffs.at("household")).dump(),
            R"({"patch":{"spendingCents":6000050,"state":"ca"}})");
  EXPECT_EQ(hh::viewed(*app)->spendingCents, 6'000'050);
  // A later change of the base flows into the plan where the plan keeps no difference.
  hh::Household b = base();
  // The plan has no difference for cash, so this should reach it. The base must be the viewed plan
  // before save_viewed can write there.
  b.cashCents = 1;
  ASSERT_EQ(said(plans::set_active_plan(*app, std::nullopt)), "ok");
  ASSERT_EQ(said(hh::save_viewed(*app, b)), "ok");
  EXPECT_EQ(hh::of_plan(*app, west)->cashCents, 1);
  EXPECT_EQ(hh::of_plan(*app, west)->spendingCents, 6'000'050);
  // Saving the base value again drops the difference and still dates the entry.
  clock->set(fin_app::testing::day("2026-04-01"));
  // The plan's household now equals the base, so nothing is left to keep. The clock was moved on
  // to show that the date changes even so.
  ASSERT_EQ(said(hh::save_in(*app, west, base())), "ok");
  EXPECT_TRUE(sc::scenario(*app, west)->diffs.empty());
  EXPECT_EQ(sc::scenario(*app, west)->updated, "2026-04-01");
  // The check runs on the plan's household; nothing is stored on a refusal.
  hh::Household bad = base();
  // A household without people does not pass the check.
  bad.people.clear();
  EXPECT_NE(said(hh::save_in(*app, west, bad)), "ok");
  EXPECT_TRUE(sc::scenario(*app, west)->diffs.empty());
  EXPECT_EQ(said(hh::save_in(*app, 42, base())), "That plan no longer exists.");
}

TEST_F(PlansTest, MaskedNamesCoverEveryPlan) {
  ASSERT_EQ(said(hh::save(*app, hh::Household::sample())), "ok");
  const std::uint32_t id = make("Other");
  hh::Household mine = base();
  // This name occurs in an alternate plan that is not being viewed, and it must still be among the
  // names to mask. It is listed trimmed, after the base's.
  mine.people[0].name = "  Zed ";
  ASSERT_EQ(said(hh::save_in(*app, id, mine)), "ok");
  EXPECT_EQ(app->router().names(), (std::vector<std::string>{base().people[0].name, "Zed"}));
}

TEST_F(PlansTest, MakePlanAndItsUndo) {
  ASSERT_EQ(said(hh::save(*app, hh::Household::sample())), "ok");
  const std::string before = setting("household");
  const std::uint32_t three = make("Three");
  hh::Household mine = base();
  mine.spendingCents = 5'000'000;
  ASSERT_EQ(said(hh::save_in(*app, three, mine)), "ok");
  // A failed attempt must leave nothing to undo, which the next two lines confirm.
  EXPECT_EQ(said(sc::make_plan(*app, 9)), "That scenario no longer exists.");
  EXPECT_EQ(*sc::undoable_plan(*app), std::nullopt);
  EXPECT_EQ(said(sc::undo_make_plan(*app)), "There is nothing to undo.");

  // The second write failing leaves the base as it was.
  refuse_writes_of("plan_undo");
  EXPECT_EQ(said(sc::make_plan(*app, three)), "database error: write refused");
  // Replacing the base and recording its undo are one transaction. Without that, a failure here
  // would lose the old household for good.
  EXPECT_EQ(setting("household"), before);
  ASSERT_EQ(sql("DROP TRIGGER refuse_put; DROP TRIGGER refuse_change;"), "");

  auto made = sc::make_plan(*app, three);
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_EQ(made->spendingCents, 5'000'000);
  EXPECT_EQ(*sc::undoable_plan(*app), "Three");
  // The old household is kept as a JSON string of its stored text, not as a nested object, so
  // undoing can put back exactly the same text.
  EXPECT_EQ(setting("plan_undo"), R"({"name":"Three","household":)" + Json(before).dump() + "}");
  // The plan stays in the list after its household has become the base.
  EXPECT_EQ(names(sc::list(*app)), "1:Three");
  EXPECT_EQ(setting("plans.active"), "(absent)");

  refuse_writes_of("plan_undo");
  EXPECT_EQ(said(sc::undo_make_plan(*app)), "database error: write refused");
  // Undoing is one transaction as well: if the undo record cannot be cleared, the base is not put
  // back.
  EXPECT_EQ(base().spendingCents, 5'000'000);
  ASSERT_EQ(sql("DROP TRIGGER refuse_put; DROP TRIGGER refuse_change;"), "");

  auto undone = sc::undo_make_plan(*app);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(setting("household"), before);
  // The record is emptied, not removed, and an empty one counts as nothing to undo.
  EXPECT_EQ(setting("plan_undo"), "");
  EXPECT_EQ(*sc::undoable_plan(*app), std::nullopt);
  EXPECT_EQ(said(sc::undo_make_plan(*app)), "There is nothing to undo.");
  set("plan_undo", "not json");
  // A damaged record offers no undo, but asking for one gives a different error from "There is
  // nothing to undo."
  EXPECT_EQ(*sc::undoable_plan(*app), std::nullopt);
  EXPECT_NE(said(sc::undo_make_plan(*app)), "There is nothing to undo.");
}

TEST_F(PlansTest, AnEntryThatCannotBeRead) {
  set("scenarios",
      R"([{"id":1,"name":"Move west","changes":[],"descriptions":[],"diffs":{"household":{"patch":{"spendingCents":"x"}}}},)"
      R"({"id":2,"name":"Chat","changes":[{"kind":"spending","cents":1},{"kind":"spend"}],"descriptions":["Spend more"]},)"
      R"({"id":3,"name":"Chat 2","changes":[{"kind":"spending","cents":1}],"descriptions":["Spend more"]}])");
  // The message names the plan, so a user with several can tell which one is damaged.
  const std::string broken = said(hh::of_plan(*app, 1), [](const auto&) { return std::string(); });
  EXPECT_EQ(broken.rfind("Move west can't be read: ", 0), 0u) << broken;
  // Making the plan reads its household the same way, so it stops with the same message.
  EXPECT_EQ(said(sc::make_plan(*app, 1)), broken);
  // One change that does not read spoils the whole list; a readable one applies.
  EXPECT_EQ(said(hh::of_plan(*app, 2)).rfind("Chat can't be read: unknown variant `spend`", 0), 0u);
  // This entry keeps its change in the older list form and has no household difference, yet the
  // change still applies.
  EXPECT_EQ(hh::of_plan(*app, 3)->spendingCents, 1);
}

TEST_F(PlansTest, ItemsOfOnePlanOrAnother) {
  hh::Household h = hh::Household::sample();
  // The event is saved with an empty id and is given one on saving, so the id is read back from
  // the store below.
  h.events.push_back({"", "Roof", 2030, 2'000'000, false, std::nullopt});
  ASSERT_EQ(said(hh::save(*app, h)), "ok");
  const std::string roof = base().events[0].id;
  const std::uint32_t a = make("A");
  const std::uint32_t b = make("B");
  // Keys that are the same in every plan are refused before anything is read.
  set("scenarios", "unreadable");
  // The list is unreadable at this point, so getting this answer instead of a reading error proves
  // that the key is checked first. "household.x" shows that the key has to match as a whole, not
  // just by its beginning.
  for (const char* key : {"sync.device", "business_enabled", "household.x", "budget.plan"}) {
    EXPECT_EQ(said(plans::item_plans(*app, key, "events", roof)),
              "Those items are the same in every plan.")
        << key;
    EXPECT_EQ(said(plans::set_item_plans(*app, key, "events", roof, {})),
              "Those items are the same in every plan.");
    EXPECT_EQ(said(plans::item_states(*app, a, key, "events")),
              "Those items are the same in every plan.");
    EXPECT_EQ(said(plans::use_in_base(*app, a, key, "events", roof)),
              "Those items are the same in every plan.");
  }
  // The household itself is not a list of items, so it needs the name of a list within it.
  EXPECT_EQ(said(plans::item_plans(*app, "household", "", roof)),
            "Those items are the same in every plan.");
  EXPECT_EQ(setting("scenarios"), "unreadable");
  set("scenarios", sc::write_list({sc::SavedScenario{a, "A", {}, {}, {}, ""},
                                   sc::SavedScenario{b, "B", {}, {}, {}, ""}}));

  // Writes "+" for a plan that has the item, "-" for one that leaves it out, and "c" where the
  // plan has its own version.
  const auto shown = [](const auto& rows) {
    std::string out;
    for (const auto& r : rows)
      out += r.name + (r.included ? "+" : "-") + (r.changed ? "c" : "") + " ";
    return out;
  };
  EXPECT_EQ(shown(*plans::item_plans(*app, "household", "events", roof)), "A+ B+ ");
  // B changes the roof; leaving B out then drops the change, and taking it in brings the base's.
  hh::Household mine = base();
  mine.events[0].cents = 3'000'000;
  ASSERT_EQ(said(hh::save_in(*app, b, mine)), "ok");
  EXPECT_EQ(shown(*plans::item_plans(*app, "household", "events", roof)), "A+ B+c ");
  // Items that are as in the base are not listed, so a plan without differences gives an empty
  // map.
  EXPECT_EQ((*plans::item_states(*app, b, "household", "events")),
            (std::map<std::string, std::string>{{roof, "changed"}}));
  // The list names all the plans that should have the item. B is missing from it, so B leaves the
  // roof out and loses its own version.
  const std::vector<std::uint32_t> only_a = {a};
  EXPECT_EQ(shown(*plans::set_item_plans(*app, "household", "events", roof, only_a)), "A+ B- ");
  // An item that is left out is not listed either, and it cannot be sent to the base.
  EXPECT_TRUE(plans::item_states(*app, b, "household", "events")->empty());
  EXPECT_EQ(said(plans::use_in_base(*app, b, "household", "events", roof)),
            "That item isn't in this plan.");
  const std::vector<std::uint32_t> both = {a, b};
  EXPECT_EQ(shown(*plans::set_item_plans(*app, "household", "events", roof, both)), "A+ B+ ");
  // Taking the roof back in did not revive B's 3,000,000. B follows the base again and keeps no
  // difference.
  EXPECT_TRUE(sc::scenario(*app, b)->diffs.empty());

  // Use in base: the plan's version goes to the base, and the plan forgets its own.
  ASSERT_EQ(said(hh::save_in(*app, b, mine)), "ok");
  // The base and the list of plans both change, so the failing second write must take the base's
  // change back with it.
  refuse_writes_of("scenarios");
  EXPECT_EQ(said(plans::use_in_base(*app, b, "household", "events", roof)),
            "database error: write refused");
  EXPECT_EQ(base().events[0].cents, 2'000'000);
  ASSERT_EQ(sql("DROP TRIGGER refuse_put; DROP TRIGGER refuse_change;"), "");
  ASSERT_EQ(said(plans::use_in_base(*app, b, "household", "events", roof)), "ok");
  EXPECT_EQ(base().events[0].cents, 3'000'000);
  EXPECT_TRUE(sc::scenario(*app, b)->diffs.empty());
  // A has no version of its own, so it sees the new amount through the base.
  EXPECT_EQ(hh::of_plan(*app, a)->events[0].cents, 3'000'000);
}

TEST_F(PlansTest, GoalsAndBudgetPlansAsEachPlanSeesThem) {
  const std::uint32_t a = make("A");
  // Neither the base nor the plan has goals, which gives no value rather than an empty list.
  EXPECT_EQ(*plans::plan_value(*app, a, "goals"), std::nullopt);
  const Json goals = Json::parse(R"([{"id":"g1","targetCents":1000000}])");
  ASSERT_EQ(said(plans::save_plan_setting(*app, a, "goals", goals)), "ok");
  EXPECT_EQ((*plans::plan_value(*app, a, "goals"))->dump(), goals.dump());
  // The goals were saved as the plan's difference, so the base still has none.
  EXPECT_EQ(*plans::plan_value(*app, std::nullopt, "goals"), std::nullopt);
  set("budget.plan", "");
  // An empty setting counts as absent and is not parsed.
  EXPECT_EQ(*plans::plan_value(*app, a, "budget.plan"), std::nullopt);
  set("sync.device", R"({"x":1})");
  // A setting shared by all plans can be read through a plan, but it cannot be saved for one.
  EXPECT_EQ((*plans::plan_value(*app, a, "sync.device"))->dump(), R"({"x":1})");
  EXPECT_EQ(said(plans::save_plan_setting(*app, a, "sync.device", Json::object())),
            "That setting is the same in every plan.");
  EXPECT_EQ(said(plans::save_plan_setting(*app, 9, "goals", goals)), "That plan no longer exists.");
  // Goals are a list in themselves, so the list name is left empty here, while the household needs
  // one.
  EXPECT_EQ(said(plans::use_in_base(*app, a, "goals", "", "g1")), "ok");
  EXPECT_EQ(setting("goals"), goals.dump());
}

TEST_F(PlansTest, CardsAndComparison) {
  const auto today = fin_app::testing::day("2026-03-15");
  // No saved household: the example stands in.
  auto lone = plans::prepare_plan_cards(*app, today);
  ASSERT_TRUE(lone);
  // Running uses up the prepared cards, hence the move.
  auto one = std::move(*lone).run(10);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].viewing);
  EXPECT_TRUE(plans::futures_input(*app, today)->example);

  ASSERT_EQ(said(hh::save(*app, hh::Household::sample())), "ok");
  const std::uint32_t west = make("Move west");
  const std::uint32_t broken = make("Broken");
  hh::Household mine = base();
  mine.spendingCents = 6'000'050;
  ASSERT_EQ(said(hh::save_in(*app, west, mine)), "ok");
  // An entry whose household fails its check still gets its card.
  auto list = *sc::list(*app);
  // Leaves every person out by editing the difference directly. Saving through the plan would
  // refuse such a household, so this is how the test gets an entry that can be read but fails its
  // check. Position 1 is the second plan made.
  for (const auto& p : base().people)
    list[1].diffs["household"].lists["people"].emplace_back(p.id, fin_app::overlay::Out{});
  ASSERT_TRUE(sc::store(*app, list));
  ASSERT_EQ(said(plans::set_active_plan(*app, west)), "ok");
  auto cards = plans::prepare_plan_cards(*app, today);
  ASSERT_TRUE(cards);
  const auto run = std::move(*cards).run(50);
  ASSERT_EQ(run.size(), 3u);
  EXPECT_FALSE(run[0].viewing);
  EXPECT_TRUE(run[1].viewing);
  // Both rates must be present before the next line dereferences them.
  ASSERT_TRUE(run[0].success_rate && run[1].success_rate);
  EXPECT_NE(*run[0].success_rate, *run[1].success_rate);
  // The broken plan gives its problem in place of a rate and does not stop the other cards. In
  // JSON the missing rate is written as null.
  EXPECT_FALSE(run[2].success_rate);
  EXPECT_TRUE(run[2].problem);
  EXPECT_EQ(plans::to_json(run[2]).dump().find(
                R"({"id":2,"name":"Broken","updated":"2026-03-15","successRate":null,"problem":)"),
            0u);

  struct Case {
    std::vector<std::uint32_t> ids;
    std::string answer;
  };
  // Four ids are too many even though they all name the same plan, so repeats count toward the
  // limit. Two of the same give two columns, because repeats are not merged. The base plan comes
  // first without being asked for.
  const Case cases[] = {
      {{}, "Choose at least one scenario to compare."},
      {{1, 1, 1, 1}, "You can compare up to 3 scenarios at once."},
      {{9}, "That scenario no longer exists."},
      {{broken}, "Broken no longer works: "},
      {{west, west},
       "Base plan|Move west:Spending $60,000 a year (Base $90,000)|Move west:Spending $60,000 a "
       "year (Base $90,000)"},
  };
  for (const Case& c : cases) {
    auto prep = sc::prepare_compare(*app, c.ids, today);
    std::string got;
    if (!prep) {
      // Cut to the expected length, so a case can pin the start of a message and leave the
      // detailed reason open.
      got = prep.error().text().substr(0, c.answer.size());
    } else {
      for (const auto& p : prep->plans) {
        got += (got.empty() ? "" : "|") + p.name;
        for (const auto& l : p.lines) got += ":" + l;
      }
    }
    EXPECT_EQ(got, c.answer);
  }
  auto reply = std::move(*sc::prepare_compare(*app, {west}, today)).run(20);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->columns.size(), 2u);
  // The comparison explains the plan with the same difference line the preparation gave.
  EXPECT_EQ(sc::to_json(*reply)["columns"][1]["descriptions"][0],
            "Spending $60,000 a year (Base $90,000)");

  // Every plan for the workbook: the broken entry is left out with its reason.
  auto all = plans::all_plans(*app, today);
  ASSERT_TRUE(all) << all.error().text();
  std::string got;
  for (const auto& p : all->plans) {
    got += (got.empty() ? "" : "|") + p.name;
    for (const auto& l : p.lines) got += ":" + l;
  }
  EXPECT_EQ(got, "Base plan|Move west:Spending $60,000 a year (Base $90,000)");
  ASSERT_EQ(all->problems.size(), 1u);
  // The reason starts with the plan's name, since the list of problems has no other link to the
  // entry.
  EXPECT_EQ(all->problems[0].rfind("Broken: ", 0), 0u) << all->problems[0];
  set("scenarios", R"({"not":"a list"})");
  // One broken entry can be left out, but an unreadable list fails the whole request.
  EXPECT_FALSE(plans::all_plans(*app, today));
}

}  // namespace
