// fin_app/household/household.hpp: the household record every plan starts from, its rows, its JSON
// forms, its check, its ids, the example household and the upgrade of the older flat record.
//
// Members carry their JSON keys as names. Each row reads from an object or from an array of its
// members in declaration order (fin_core/json_rows.hpp); writers write the object form in
// declaration order, leaving out what each table says.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/goals/estate.hpp"
#include "fin_app/goals/student_loans.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/glide.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/recurring.hpp"
#include "fin_plan/taxlaw.hpp"

namespace fin_app::household {

using fin_core::day::Day;
using fin_core::json::Json;
using fin_core::json::OrderedJson;
using student_loans::StudentLoanRow;

// The rows' members carry the names of their JSON keys.
// NOLINTBEGIN(readability-identifier-naming)
struct PersonRow {
  std::string id;  // also the owner key of accounts, lines and split parts
  std::string name;
  std::string birthDate;  // "%Y-%m-%d", parsed where used
  std::int32_t retireAge = 0;
  std::int64_t ssAnnualCents = 0;
  std::optional<std::string> relationship;  // "self", "spouse" or "partner"
  bool operator==(const PersonRow&) const = default;
};

// One dated change of a yearly amount.
struct ChangeRow {
  std::int32_t year = 0;
  std::optional<std::int64_t> setCents;
  std::optional<std::int32_t> stepBp;
  std::optional<std::int32_t> growthBp;  // from the year after
  std::string note;
  // Nothing, or the first problem, opened by `label` exactly as given.
  std::optional<std::string> check(std::string_view label, Day today) const;
  bool operator==(const ChangeRow&) const = default;
};

struct StreamRow {
  std::string id;
  std::string label;
  std::uint64_t person = 0;
  std::int64_t annualCents = 0;
  bool selfEmployed = false;
  std::optional<std::int32_t> startYear;
  std::optional<std::int32_t> endYear;
  std::int64_t contributionCents = 0;
  std::optional<std::string> kind;  // wages, other, pension, public_pension, military_pension
  std::int64_t employerMatchCents = 0;
  std::int64_t hsaCents = 0;
  std::optional<std::int32_t> growthBp;
  std::optional<std::int64_t> limitCents;
  std::vector<ChangeRow> changes;
  bool operator==(const StreamRow&) const = default;
};

struct ChildRow {
  std::string id;
  std::string name;
  std::int32_t birthYear = 0;
  std::optional<std::string> birthDate;
  std::optional<std::string> relationship;  // child (when absent), grandchild, dependent
  std::optional<std::int32_t> collegeAge;
  std::optional<std::int32_t> collegeYears;
  std::int64_t childcareCents = 0;
  std::int64_t collegeCents = 0;
  // The year of a readable non-blank birth date, else `birthYear`.
  std::int32_t birth_year() const;
  bool operator==(const ChildRow&) const = default;
};

struct EventRow {
  std::string id;
  std::string label;
  std::int32_t year = 0;
  std::int64_t cents = 0;
  bool off = false;
  std::optional<std::string> payFrom;  // cash, taxable, traditional, roth
  bool operator==(const EventRow&) const = default;
};

struct HomeRow {
  std::int64_t valueCents = 0;
  std::int64_t basisCents = 0;
  std::int64_t mortgageBalanceCents = 0;
  std::int32_t mortgageRateBp = 0;
  std::int32_t mortgageYearsLeft = 0;
  std::optional<std::int32_t> sellYear;
  std::int32_t sellingCostBp = 600;
  std::int64_t replacementCostCents = 0;
  std::int64_t rentAfterCents = 0;
  bool operator==(const HomeRow&) const = default;
};

struct HealthRow {
  std::int64_t pre65Cents = 0;
  std::int64_t post65Cents = 0;
  std::int32_t excessInflationBp = 0;
  std::int32_t ltcStartAge = 0;
  std::int32_t ltcYears = 0;
  std::int64_t ltcAnnualCents = 0;
  std::int32_t ltcChanceBp = 0;
  bool operator==(const HealthRow&) const = default;
};

// A purchase made again and again, like a car every ten years.
struct ReplacementRow {
  std::string id;
  std::string label;
  std::int64_t cents = 0;
  std::int32_t everyYears = 0;
  std::optional<std::int32_t> firstYear;
  std::optional<std::int32_t> endAge;
  std::optional<std::int32_t> growthBp;
  bool off = false;
  std::optional<std::string> check(std::int32_t this_year) const;
  bool operator==(const ReplacementRow&) const = default;
};

// What changes when one partner dies.
struct SurvivorRow {
  bool on = false;
  std::uint64_t person = 0;
  std::optional<std::int32_t> deathAge;    // 85
  std::optional<std::int32_t> spendingBp;  // 7000
  std::optional<std::int32_t> pensionBp;   // 5000
  std::optional<std::int64_t> finalCents;  // 1500000
  std::int64_t insuranceCents = 0;
  std::optional<std::string> check(std::size_t people) const;
  // None when `person` names no one.
  std::optional<fin_plan::projection::SurvivorPlan> to_engine(
      const std::vector<PersonRow>& people, const std::vector<ChildRow>& children) const;
  bool operator==(const SurvivorRow&) const = default;
};

struct TaxLawRow {
  bool on = false;
  std::string preset;
  std::int32_t fromYear = 0;
  std::int32_t rateChangeBp = 0;
  bool pre2018Rates = false;
  std::int32_t deductionChangeBp = 0;
  bool operator==(const TaxLawRow&) const = default;
};

struct GlideRow {
  bool on = false;
  std::int32_t startStockBp = 0;
  std::int32_t endStockBp = 0;
  std::int32_t startAge = 0;
  std::int32_t endAge = 0;
  bool operator==(const GlideRow&) const = default;
};

// The ages from which each kind of account may be drawn on.
struct HoldRow {
  std::optional<std::int32_t> taxable;
  std::optional<std::int32_t> traditional;
  std::optional<std::int32_t> roth;
  bool operator==(const HoldRow&) const = default;
};

struct MoveRow {
  std::int32_t year = 0;
  std::string state;
  bool operator==(const MoveRow&) const = default;
};

inline constexpr std::string_view default_spending_rule() {
  return "fixed";
}
inline constexpr std::string_view default_withdrawal_order() {
  return "standard";
}

// The older record of one person with one salary; only read, then upgraded.
struct LegacyHousehold {
  std::string birthDate;
  std::int32_t retireAge = 0;
  std::string filing;
  std::string state;
  std::int64_t salaryCents = 0;
  std::int64_t contributionCents = 0;
  std::int64_t spendingCents = 0;
  std::int64_t cashCents = 0;
  std::int64_t taxableCents = 0;
  std::int64_t traditionalCents = 0;
  std::int64_t rothCents = 0;
  std::int64_t ssAnnualCents = 0;
  std::map<std::string, std::string> picks;
};

// What the engine takes beside its input: the glide path, the accounts that pay events, and a
// change of tax law.
// NOLINTEND(readability-identifier-naming)

struct PlanExtra {
  std::optional<fin_plan::glide::Glide> glide;
  std::vector<fin_plan::projection::PaidFrom> paid_from;
  std::optional<fin_plan::taxlaw::TaxLaw> tax_law;
};

// Makes a new row id; tests inject their own.
using IdMaker = std::function<std::string()>;

// Like the rows', the household's members carry the names of its JSON keys.
// NOLINTBEGIN(readability-identifier-naming)
struct Household {
  std::vector<PersonRow> people;
  std::vector<StreamRow> streams;
  std::string filing;
  std::string state;
  std::int64_t spendingCents = 0;
  std::vector<EventRow> events;
  std::int64_t cashCents = 0;
  std::int64_t taxableCents = 0;
  std::int64_t traditionalCents = 0;
  std::int64_t rothCents = 0;
  std::map<std::string, std::string> picks;
  std::string spendingRule{default_spending_rule()};
  std::string withdrawalOrder{default_withdrawal_order()};
  bool medicare = true;
  bool health = false;
  std::int64_t givingCents = 0;
  std::optional<HomeRow> home;
  std::vector<ChildRow> children;
  std::optional<std::string> locality;
  std::optional<HealthRow> healthDetail;
  std::optional<std::int32_t> traditionalFirstBp;
  std::optional<std::int64_t> needsCents;
  std::optional<MoveRow> moveTo;
  std::optional<HoldRow> hold;
  std::optional<fin_app::estate::EstateRow> estate;
  std::vector<ReplacementRow> replacements;
  std::optional<SurvivorRow> survivor;
  std::optional<std::int32_t> spendingGrowthBp;
  std::optional<std::int64_t> spendingLimitCents;
  std::vector<ChangeRow> spendingChanges;
  std::vector<StudentLoanRow> studentLoans;
  std::optional<GlideRow> glide;
  std::optional<TaxLawRow> taxLaw;
  // NOLINTEND(readability-identifier-naming)

  // ---- JSON forms ----
  // From text messages end with " at line L column C"; from a value they carry no place.
  [[nodiscard]] static tl::expected<Household, std::string> deserialize(std::string_view text);
  [[nodiscard]] static tl::expected<Household, std::string> deserialize_value(const Json& value);
  std::string serialize() const;         // compact
  std::string serialize_pretty() const;  // two spaces per level
  Json to_value() const;                 // keys in ascending byte order
  Household clone() const { return *this; }

  // Stored text: the current form, else the older flat form upgraded. On failure the flat
  // reader's message (the current reader's is logged).
  [[nodiscard]] static tl::expected<Household, std::string> from_json(std::string_view text);
  static Household from(LegacyHousehold flat);
  // The example household shown until one is saved.
  static Household sample();

  // Nothing, or the first problem as one sentence.
  std::optional<std::string> validate(Day today) const;

  // ---- The engine's input ----
  // Checks the household, then builds the engine's input for the plan starting in today's year.
  [[nodiscard]] tl::expected<fin_plan::projection::PlanInput, std::string> plan_input(
      Day today) const;
  [[nodiscard]] tl::expected<PlanExtra, std::string> plan_extra(std::int32_t this_year,
                                                                std::int32_t end_year) const;
  [[nodiscard]] tl::expected<std::vector<fin_plan::recurring::Occurrence>, std::string>
  replacement_schedule(Day today) const;
  // The first person's age: "Add at least one person.", "Enter birth dates as YYYY-MM-DD.".
  [[nodiscard]] tl::expected<std::int32_t, std::string> age_on(Day day) const;
  [[nodiscard]] tl::expected<fin_plan::projection::SpendingRule, std::string> spending_rule_value()
      const;
  [[nodiscard]] static tl::expected<fin_plan::projection::WithdrawalOrder, std::string>
  withdrawal_order_value(std::string_view text);
};

// Each person's share of the pre-tax balance: the first person's share held to 0..100% (the
// second has the rest) when set for two or more people, else each one's positive income.
std::vector<double> traditional_shares(std::size_t people, std::optional<std::int32_t> first_bp,
                                       std::span<const fin_plan::projection::IncomeStream> streams);

// The yearly differences that spending's growth and changes make from `spendingCents`.
std::vector<fin_plan::projection::OneTimeCost> spending_steps(const Household& household,
                                                              std::int32_t first_year,
                                                              std::int32_t last_year);

// The test of a yearly growth and its limit, named by `name`.
std::optional<std::string> check_growth(std::string_view name, std::optional<std::int32_t> growth,
                                        std::optional<std::int64_t> limit);

// Each pick names a planning parameter and one of its option labels, in key order.
std::optional<std::string> check_picks(const std::map<std::string, std::string>& picks);

// 6 bytes of the system's random source as 12 lower-case hexadecimal digits.
std::string new_item_id();

// Gives every listed row a usable id; person ids come from `previous` at the same position
// where possible. True when any id was set.
bool give_ids(Household& household, const Household* previous,
              const IdMaker& make_id = new_item_id);

// A person key as the store's owner reader takes it: trimmed, 1 to 64 ASCII letters, digits,
// "-" or "_", and not "joint".
bool is_person_key(std::string_view id);

[[nodiscard]] tl::expected<LegacyHousehold, std::string> read_legacy(std::string_view text);

}  // namespace fin_app::household

// The member tables of the rows.
#define FIN_APP_HOUSEHOLD_ROW(R)                                 \
  template <>                                                    \
  struct fin_core::json::rows::RowTable<fin_app::household::R> { \
    static const Table<fin_app::household::R>& get();            \
  };
FIN_APP_HOUSEHOLD_ROW(PersonRow)
FIN_APP_HOUSEHOLD_ROW(ChangeRow)
FIN_APP_HOUSEHOLD_ROW(StreamRow)
FIN_APP_HOUSEHOLD_ROW(ChildRow)
FIN_APP_HOUSEHOLD_ROW(EventRow)
FIN_APP_HOUSEHOLD_ROW(HomeRow)
FIN_APP_HOUSEHOLD_ROW(HealthRow)
FIN_APP_HOUSEHOLD_ROW(ReplacementRow)
FIN_APP_HOUSEHOLD_ROW(SurvivorRow)
FIN_APP_HOUSEHOLD_ROW(TaxLawRow)
FIN_APP_HOUSEHOLD_ROW(GlideRow)
FIN_APP_HOUSEHOLD_ROW(HoldRow)
FIN_APP_HOUSEHOLD_ROW(MoveRow)
FIN_APP_HOUSEHOLD_ROW(LegacyHousehold)
FIN_APP_HOUSEHOLD_ROW(Household)
#undef FIN_APP_HOUSEHOLD_ROW
