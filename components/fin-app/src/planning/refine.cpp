// refine.cpp: the rows of the refine page and keeping them.
#include "fin_app/planning/refine.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/assumptions.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/care_costs.hpp"

namespace fin_app::refine {

namespace {

using fin_core::json::Json;
using household::Household;

// The name is matched against the key of an assumption row. The views point at string literals, so
// they stay valid for the whole run.
struct ParameterWords {
  std::string_view name;
  std::string_view label;
  std::string_view area;
  std::string_view why;
};
// A parameter needs no entry here to be shown: parameter_row falls back to a label made from its
// key, the market area and no reason.
constexpr ParameterWords kParameters[] = {
    {"horizon_age", "Plan until age", "retirement",
     "Planning for a longer life needs more savings but guards against running out."},
    {"real_return", "Investment return after inflation", "market",
     "The biggest single driver of how long the money lasts."},
    {"return_volatility", "How much markets swing", "market",
     "Bigger swings early in retirement can cut the chance of success."},
    {"spending_change", "Spending in retirement", "spending",
     "Many retirees spend a little less each year; healthcare can push the other way."},
    {"ss_claim_age", "Claim Social Security at", "income",
     "Claiming later pays more each month for the rest of your life."},
};

// A row before its status: `yours` decides "yours", else the kept text does.
struct Row {
  RefineItem item;
  bool yours = false;
};

// The braces fill RefineItem by position, so a change in its field order must be repeated here.
// The status starts empty and is set in refine_plan; the pick key is set only by parameter_row.
Row row(std::string key, std::string_view area, std::string label, std::string value,
        std::string_view why, bool yours) {
  return {{std::move(key),
           std::string(area),
           std::move(label),
           std::move(value),
           std::string(why),
           {},
           std::nullopt},
          yours};
}

Row parameter_row(const household::AssumptionRow& a) {
  // The fallback label for a key missing from the table: a key such as some_rate would read "some
  // rate".
  std::string label = a.key;
  std::replace(label.begin(), label.end(), '_', ' ');
  std::string_view area = "market";
  std::string_view why;
  for (const ParameterWords& w : kParameters) {
    if (w.name != a.key) continue;
    label = w.label;
    area = w.area;
    why = w.why;
  }
  std::string value = a.active;
  const auto option =
      std::find_if(a.options.begin(), a.options.end(),
                   [&](const household::OptionRow& o) { return o.label == a.active; });
  // The source is added when the active option names one, so a label "5%" with source "Survey"
  // reads "5% (Survey)". If no option matches, the active text stands alone.
  if (option != a.options.end())
    value = option->source.empty() ? option->label
                                   : fmt::format("{} ({})", option->label, option->source);
  // The prefix keeps these keys apart from the fixed rows such as "health". Kept texts are stored
  // under the prefixed key, so changing it would turn kept rows back to assumed. The pick key
  // holds the bare name.
  Row r = row("assumption:" + a.key, area, std::move(label), std::move(value), why, a.picked);
  r.item.pick_key = a.key;
  return r;
}

// Any rule not named here, "fixed" among them, gets the words for level spending, so a new rule
// needs its own line.
std::string spending_rule_words(std::string_view rule) {
  if (rule == "vpw") return "Variable withdrawals by age";
  if (rule == "guardrails") return "Guardrails: cut or raise spending when markets move a lot";
  if (rule == "percent") return "A fixed percent of what's invested each year";
  return "The same amount every year, whatever markets do";
}

// The last sentence covers "standard" and any order not listed above it.
std::string order_words(std::string_view order) {
  if (order == "blended") return "A blend of accounts each year";
  if (order == "roth_first") return "Roth first";
  if (order == "traditional_first") return "Pre-tax accounts first";
  return "Cash and taxable first, then pre-tax, then Roth";
}

// Shows the plan's care cost beside a reference cost for the state. The row is never "yours", so
// its status can only be assumed or kept.
Row care_row(const Household& h) {
  // Without health details the amount is 11,000,000 cents, shown as $110,000.
  const std::int64_t plan = h.healthDetail ? h.healthDetail->ltcAnnualCents : 11'000'000;
  std::string state = h.state;
  // Upper-cases ASCII letters only, so "oh" becomes "OH" both for the cost lookup and in the text
  // shown.
  for (char& c : state)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto reference =
      fin_plan::carecost::cost(state, {fin_plan::carecost::Care::Kind::NursingHomeSemiPrivate});
  const std::string place =
      reference.national ? "the national median" : fmt::format("the {} median", state);
  // Subtracts the smaller from the larger, so the gap is never negative whichever side is higher.
  const std::int64_t gap =
      plan > reference.annual_cents ? plan - reference.annual_cents : reference.annual_cents - plan;
  // Both amounts appear only when they differ by more than 100,000 cents, which is $1,000. A plan
  // of $110,000 against $100,000 in Ohio reads "$110,000 a year (the OH median is $100,000)";
  // against $109,500 it takes the short form with one amount.
  std::string value = gap > 100'000 ? fmt::format("{} a year ({} is {})", dollars(plan), place,
                                                  dollars(reference.annual_cents))
                                    : fmt::format("{} a year ({}, semi-private nursing home)",
                                                  dollars(plan), place);
  return row("ltc_cost", "health", "Long-term care cost", std::move(value),
             "Care costs differ a lot by state; pick a type of care under Healthcare to use your "
             "state's figure.",
             false);
}

// The order of the pushes is the order on the page within each status, because refine_plan sorts
// stably. For most settings a value that differs from the default counts as yours; for the people
// rows it depends on whether the household is saved.
std::vector<Row> rows_of(const Household& h, bool saved,
                         const std::vector<household::AssumptionRow>& parameters) {
  std::vector<Row> rows;
  for (const auto& a : parameters) rows.push_back(parameter_row(a));
  rows.push_back(row("spending_rule", "spending", "How spending follows markets",
                     spending_rule_words(h.spendingRule),
                     "Spending that bends with markets can make savings last much longer.",
                     h.spendingRule != "fixed"));
  // The floor row exists only for these two rules, so its key can vanish from the page when the
  // rule changes.
  if (h.spendingRule == "percent" || h.spendingRule == "guardrails") {
    // Needs that were entered come first. Otherwise "percent" shows a quarter of spending, so
    // $60,000 a year gives $15,000, and "guardrails" shows no floor.
    std::string value =
        h.needsCents ? fmt::format("{} a year (your needs)", dollars(*h.needsCents))
        : h.spendingRule == "percent"
            ? fmt::format("{} a year (a quarter of spending)", dollars(h.spendingCents / 4))
            : std::string("No floor");
    rows.push_back(row("needs", "spending", "Spending is never cut below", std::move(value),
                       "Set your needs so a bad year only trims wants, not rent and groceries.",
                       h.needsCents.has_value()));
  }
  rows.push_back(
      row("leftover", "retirement", "Money left over each year", "Invested in a taxable account",
          "Pay that isn't spent or put in a retirement account keeps growing for you.", false));
  rows.push_back(row("withdrawal_order", "retirement", "Which accounts to spend from first",
                     order_words(h.withdrawalOrder),
                     "The order changes how much tax you pay over retirement.",
                     h.withdrawalOrder != "standard"));
  rows.push_back(row("health", "health", "Healthcare costs",
                     h.health ? "Premiums before 65, out-of-pocket costs and a long-term care spell"
                              : "Not included (only Medicare premiums from 65)",
                     "Healthcare is one of the largest costs in retirement for most people.",
                     h.health));
  // Care costs belong to the healthcare costs, so this row goes away when those are off.
  if (h.health) rows.push_back(care_row(h));
  // The test is reversed compared with the health row: premiums are included by default, so
  // leaving them out is what counts as the user's own choice.
  rows.push_back(row("medicare", "health", "Medicare premiums from 65",
                     h.medicare ? "Included, with the higher-income surcharge (IRMAA)" : "Left out",
                     "Premiums rise with income, so big withdrawals can cost more than tax.",
                     !h.medicare));
  for (const auto& p : h.people) {
    // A blank name, or the example's "You", is the user: "Your Social Security", "You retire at".
    const std::string name(fin_core::text::trim(p.name));
    const bool you = name.empty() || name == "You";
    // The person's id in the key keeps the rows of two people apart, even when they share a name.
    rows.push_back(
        row("ss:" + p.id, "income",
            you ? std::string("Your Social Security") : fmt::format("{}'s Social Security", name),
            fmt::format("{} a year in today's dollars", dollars(p.ssAnnualCents)),
            "Read your SSA statement on the Documents page to use your real figure.", saved));
    rows.push_back(row("retire:" + p.id, "retirement",
                       you ? std::string("You retire at") : fmt::format("{} retires at", name),
                       fmt::format("Age {}", p.retireAge),
                       "A year or two either way changes the plan more than almost anything "
                       "else.",
                       saved));
  }
  return rows;
}

// Sorts rows still to review first, then kept ones, then the user's own.
int rank(std::string_view status) {
  return status == "assumed" ? 0 : status == "kept" ? 1 : 2;
}

// Replaces the whole stored object, so callers must start from the result of kept() or lose the
// other entries.
Result<void> store_kept(App& app, const std::map<std::string, std::string>& kept) {
  // std::map keeps the keys unique and sorted, as the stored object wants them.
  return from_store(app.db().set_setting(kKeptSetting, fin_core::json::write(Json(kept))));
}

}  // namespace

// Rounds to the nearest dollar, with 50 cents going up, and shows the size without a sign: 12,350
// cents gives $124.
std::string dollars(std::int64_t cents) {
  // Adding 1 before negating avoids overflow for the lowest 64-bit value, which has no positive
  // counterpart. For -250 it is 249 + 1 = 250.
  const std::uint64_t size =
      cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  return "$" + text_limits::with_commas(size / 100 + (size % 100 >= 50 ? 1 : 0));
}

fin_core::json::OrderedJson to_json(const RefineItem& item) {
  fin_core::json::OrderedJson out;
  out["key"] = item.key;
  out["area"] = item.area;
  out["label"] = item.label;
  out["value"] = item.value;
  out["why"] = item.why;
  out["status"] = item.status;
  // The key is left out, not written as null, for rows that have no assumption to pick.
  if (item.pick_key) out["pickKey"] = *item.pick_key;
  return out;
}

fin_core::json::OrderedJson to_json(const Refine& page) {
  fin_core::json::OrderedJson out;
  out["example"] = page.example;
  out["items"] = fin_core::json::OrderedJson::array();
  for (const RefineItem& i : page.items) out["items"].push_back(to_json(i));
  out["toReview"] = page.to_review;
  return out;
}

// Maps each row key to the text it had when it was kept. A failed read of the setting is an error,
// but content that can't be used gives an empty map, so the page still opens with those rows back
// under review.
Result<std::map<std::string, std::string>> kept(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kKeptSetting)));
  std::map<std::string, std::string> out;
  if (!text) return out;
  // With exceptions off, malformed text yields a discarded value, which isn't an object and so
  // ends in the next check.
  const Json value = Json::parse(*text, nullptr, false);
  if (!value.is_object()) return out;
  for (const auto& [key, kept_text] : value.items()) {
    // One value that isn't text drops the whole map, including entries already copied.
    if (!kept_text.is_string()) return std::map<std::string, std::string>{};
    out[key] = kept_text.get<std::string>();
  }
  return out;
}

// Builds the page anew from the viewed household, the assumptions and the kept texts. Statuses
// aren't stored; they are worked out on each call.
Result<Refine> refine_plan(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const bool saved, household::is_saved(app));
  MARLOW_ASSIGN_OR_RETURN(const Household h, household::viewed(app));
  MARLOW_ASSIGN_OR_RETURN(const auto kept_texts, kept(app));
  MARLOW_ASSIGN_OR_RETURN(const auto parameters, household::assumptions(app));
  Refine page;
  page.example = !saved;
  for (Row& r : rows_of(h, saved, parameters)) {
    const auto k = kept_texts.find(r.item.key);
    // A row counts as kept only while its text is the same as when it was kept: keep "Age 65", and
    // a change to "Age 67" makes it assumed again. Rewording a value has the same effect. The
    // user's own value wins over a kept text.
    r.item.status = r.yours                                              ? "yours"
                    : k != kept_texts.end() && k->second == r.item.value ? "kept"
                                                                         : "assumed";
    page.items.push_back(std::move(r.item));
  }
  // The stable sort keeps the order from rows_of among rows of equal status.
  std::stable_sort(
      page.items.begin(), page.items.end(),
      [](const RefineItem& a, const RefineItem& b) { return rank(a.status) < rank(b.status); });
  page.to_review = static_cast<std::uint64_t>(
      std::count_if(page.items.begin(), page.items.end(),
                    [](const RefineItem& i) { return i.status == "assumed"; }));
  return page;
}

// Stores the text the plan shows at this moment, not one sent by the caller. A key that has left
// the page, such as the care row once healthcare is off, fails before anything is written.
Result<Refine> keep_assumption(App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(const Refine page, refine_plan(app));
  const auto item = std::find_if(page.items.begin(), page.items.end(),
                                 [&](const RefineItem& i) { return i.key == key; });
  if (item == page.items.end()) return fail("That value is no longer in the plan.");
  MARLOW_ASSIGN_OR_RETURN(auto texts, kept(app));
  texts[item->key] = item->value;
  MARLOW_TRY(store_kept(app, texts));
  // Built again because keeping a row can change its status, its place and the review count.
  return refine_plan(app);
}

Result<Refine> keep_all_assumptions(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const Refine page, refine_plan(app));
  // Starting from the stored texts preserves those of rows not on the page now, so a care cost
  // kept earlier is still kept when healthcare comes back with the same value.
  MARLOW_ASSIGN_OR_RETURN(auto texts, kept(app));
  for (const RefineItem& i : page.items)
    if (i.status == "assumed") texts[i.key] = i.value;
  MARLOW_TRY(store_kept(app, texts));
  return refine_plan(app);
}

}  // namespace fin_app::refine
