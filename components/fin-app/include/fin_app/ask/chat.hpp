// fin_app/ask/chat.hpp: the what-if chat. A question becomes typed changes to the household (by
// phrase rules, or by the model with the rules behind it); the changes are applied to a copy
// and the quick plan runs before and after.
//
// Interpreters keep no state between calls; the application's one is called with the
// application lock held.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fin_app/ai/model.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::chat {

using fin_core::day::Day;
using household::Household;

// ---- Changes ----

struct SetPick {
  std::string key;
  std::string label;
  bool operator==(const SetPick&) const = default;
};
struct RetireAt {
  std::uint64_t person = 0;
  std::int32_t age = 0;
  bool operator==(const RetireAt&) const = default;
};
struct Spending {
  std::int64_t cents = 0;
  bool operator==(const Spending&) const = default;
};
struct MoveTo {
  std::string state;
  bool operator==(const MoveTo&) const = default;
};
struct OneTime {
  std::string label;
  std::uint64_t person = 0;
  std::int64_t cents = 0;  // received once
  std::int32_t year = 0;
  bool operator==(const OneTime&) const = default;
};
struct Raise {
  std::uint64_t person = 0;
  std::int32_t bp = 0;
  bool operator==(const Raise&) const = default;
};
struct PlannedCost {
  std::string label;
  std::int64_t cents = 0;  // going out; negative comes in
  std::int32_t year = 0;
  bool operator==(const PlannedCost&) const = default;
};
struct SetBalance {
  std::string account;  // cash, taxable, traditional, roth
  std::int64_t cents = 0;
  bool operator==(const SetBalance&) const = default;
};
struct SpendingRule {
  std::string rule;  // fixed, guardrails, percent, vpw
  bool operator==(const SpendingRule&) const = default;
};
struct WithdrawalOrder {
  std::string order;  // standard, traditional_first, roth_first, blended
  bool operator==(const WithdrawalOrder&) const = default;
};
struct Income {
  std::string label;
  std::uint64_t person = 0;
  std::int64_t cents = 0;   // a year
  std::string income_kind;  // pension, public_pension, military_pension, other
  std::optional<std::int32_t> start_year;
  bool operator==(const Income&) const = default;
};

// One typed what-if change. The allowed texts are checked when it is applied, not read.
struct Change {
  using Kind = std::variant<SetPick, RetireAt, Spending, MoveTo, OneTime, Raise, PlannedCost,
                            SetBalance, SpendingRule, WithdrawalOrder, Income>;
  Kind kind;

  // The kind's name in the JSON member "kind": "setPick", "retireAt", ...
  std::string_view kind_name() const;
  // Changes the household in place; on a failure it is left exactly as it was.
  Result<void> apply(Household& household) const;
  // The one line the person reads, with names from `household`. Never fails.
  std::string describe(const Household& household) const;
  bool operator==(const Change&) const = default;
};

// {"kind", then the kind's fields in declared order}; "startYear" is always written.
fin_core::json::OrderedJson to_json(const Change& change);
fin_core::json::OrderedJson to_json(const std::vector<Change>& changes);
// Strict: a known kind, every field once, integers in range, texts as strings; members the
// kind lacks are ignored.
[[nodiscard]] tl::expected<Change, std::string> change_from_json(const fin_core::json::Json& value);
// One bad change rejects the whole list.
[[nodiscard]] tl::expected<std::vector<Change>, std::string> changes_from_json(
    const fin_core::json::Json& value);
[[nodiscard]] tl::expected<std::vector<Change>, std::string> changes_from_json(
    const std::vector<fin_core::json::Json>& values);

// Applies each change in order to a copy; the first failing change's message.
Result<Household> applied(const Household& household, const std::vector<Change>& changes);

// ---- Text helpers of the phrase rules ----

// Whole dollars of the cents (truncated) grouped in threes: 123456789 gives "1,234,567".
std::string group(std::int64_t cents);
// The first of at most three tokens after the first `phrase` whose digit span is a number.
std::optional<std::int32_t> number_after(std::string_view text, std::string_view phrase);
// The first of at most four tokens after the first `phrase` that reads as an amount, in cents.
std::optional<std::int64_t> amount_after(std::string_view text, std::string_view phrase);
// "$80k", "1.5m", "$2,000": cents; plain decimal numbers only, 0 up to $1e12.
std::optional<std::int64_t> parse_amount(std::string_view token);
// The amounts written as money ("$" first, or digits ending in k or m), in text order.
std::vector<std::int64_t> money_tokens(std::string_view text);
// One of the 50 states' two-letter postal codes, upper case ("FL"; not "fl", not "DC").
bool is_state_code(std::string_view code);

// ---- Interpreters ----

class Interpreter {
 public:
  virtual ~Interpreter() = default;
  // The changes understood, in the order to apply them; empty when nothing was. Never fails.
  virtual std::vector<Change> interpret(std::string_view question, const Household& household,
                                        Day today) const = 0;
};

// Fixed keyword and phrase rules, no model.
class RuleInterpreter final : public Interpreter {
 public:
  std::vector<Change> interpret(std::string_view question, const Household& household,
                                Day today) const override;
};

// ---- The what-if and keeping it ----

// An engine input with the household's picks.
using PlanRun = scenarios::InputPair;

struct WhatIfReply {
  bool understood = false;
  std::string message;
  std::vector<Change> changes;
  std::vector<std::string> descriptions;
  std::optional<fin_plan::quickplan::QuickPlanResult> before;
  std::optional<fin_plan::quickplan::QuickPlanResult> after;
};
// {"understood","message","changes","descriptions","before","after"}; absent results as null.
fin_core::json::OrderedJson to_json(const WhatIfReply& reply);

// A what-if ready to run: owns copies of everything, so it runs without the application.
struct WhatIfPrep {
  std::optional<PlanRun> before;  // both present, or both absent when nothing was understood
  std::optional<PlanRun> after;
  std::string message;
  std::vector<Change> changes;
  std::vector<std::string> descriptions;

  // The quick plan before and after (runs clamped to 10..5000); nothing runs without inputs.
  [[nodiscard]] tl::expected<WhatIfReply, std::string> run(std::uint64_t runs) &&;
};

inline constexpr std::string_view kHelpText =
    "I couldn't turn that into a change yet. Try things like: \"what if I retire at 65\", "
    "\"spend $80k a year\", \"what if the market crashes\", \"claim Social Security at 70\", "
    "\"move to Florida\", \"a bonus of $100k in 2028\", \"a 5% raise\", \"a pension of $2,000 a "
    "month\", \"buy a house for $400k in 2030\", \"college costs $30k a year from 2036 to 2040\" "
    "or \"an inheritance of $200k in 2032\".";

// The household of the viewed plan, or of the saved scenario `on` ("That scenario no longer
// exists." for any id none has, negative ones included), read by the application's interpreter
// and changed on a copy. Writes nothing: the household's ids are those kept when the books open.
Result<WhatIfPrep> prepare_whatif_on(const App& app, std::string_view question, Day today,
                                     std::optional<std::int64_t> on);

// Keeps a what-if: the changes applied in order to the viewed plan's household and saved into
// that plan; nothing is saved when one fails. The household as stored afterwards.
Result<Household> apply_changes(App& app, const std::vector<Change>& changes);

}  // namespace fin_app::chat

namespace fin_app::model {

using fin_core::day::Day;

// The model task "whatif" over the completer chain; the phrase rules answer whenever the
// completer fails or its reply is not usable.
class ModelInterpreter final : public chat::Interpreter {
 public:
  explicit ModelInterpreter(std::shared_ptr<Completer> completer)
      : completer_(std::move(completer)) {}
  std::vector<chat::Change> interpret(std::string_view question, const chat::Household& household,
                                      Day today) const override;
  static std::string prompt(std::string_view question, const chat::Household& household, Day today);

 private:
  std::shared_ptr<Completer> completer_;
};

// The changes of the first JSON object of the reply: 1 to 5, each readable and within bounds;
// nothing when any is not.
std::optional<std::vector<chat::Change>> parse_reply(std::string_view reply,
                                                     const chat::Household& household, Day today);

}  // namespace fin_app::model
