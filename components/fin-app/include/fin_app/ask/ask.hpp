// fin_app/ask/ask.hpp: a plain-English question about the books, routed by keyword rules (or the
// model's "ask_route" task when the rules find nothing) to a query, and answered from the books
// with its figures and the biggest lines behind them. Only reads.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/days.hpp"
#include "fin_core/grain.hpp"
#include "fin_core/json.hpp"
#include "fin_db/sides.hpp"

namespace fin_app {
class App;
}

namespace fin_app::ask {

using fin_core::grain::PeriodKey;
using fin_db::sides::Side;

enum class Intent { Spending, Income, Saving, NetWorth, Balance };

// A calendar period and the words the answers use for it: "last month", "in March 2026".
struct Period {
  PeriodKey key;
  std::string label;
  bool operator==(const Period&) const = default;
};

struct Query {
  std::string label;
  std::optional<std::string> category;  // as the category choices write it
  std::optional<std::string> account;   // as the accounts list writes it
  PeriodKey period;
  std::optional<Side> side;
  Intent intent = Intent::Spending;
  bool operator==(const Query&) const = default;
};

struct Fact {
  std::string label;
  std::int64_t cents = 0;
  bool operator==(const Fact&) const = default;
};
// {"label","cents"}.
fin_core::json::OrderedJson to_json(const Fact& fact);

struct Answer {
  bool understood = false;
  std::string text;
  std::vector<Fact> facts;
  std::vector<transactions::TxnRow> behind;  // at most 8; spending and income only
  bool operator==(const Answer&) const = default;
};
// {"understood","text","facts","behind"}.
fin_core::json::OrderedJson to_json(const Answer& answer);

// The answer to a question nothing could route: example questions, understood false.
Answer help();

// ---- Routing rules (pure) ----

bool asks_plan_check(std::string_view question);
std::optional<Intent> intent(std::string_view question);
// Never fails: last month when the question names no period.
Period parse_period(std::string_view question, Day today);
std::optional<Side> side_of(std::string_view question);
// The candidate whose ASCII-lower-cased name occurs in `lowered`: the longest in bytes, the
// later one on equal length; copied as the list has it.
std::optional<std::string> match_name(std::string_view lowered, std::span<const std::string> names);
// The prompt of the "ask_route" task; the question collapsed, scrubbed and cut.
std::string model_prompt(std::string_view question, Day today,
                         std::span<const std::string> categories,
                         std::span<const std::string> accounts);
// The model's reply as a query; none when it is not one JSON value of a known shape.
std::optional<Query> parse_route(std::string_view reply, Day today,
                                 std::span<const std::string> categories,
                                 std::span<const std::string> accounts);
// The first character upper-cased when it is an ASCII letter.
std::string cap(std::string_view text);

// ---- Answers from the books ----

struct Totals {
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // summed as stored
};
Result<Totals> period_totals(const App& app, const PeriodKey& period, std::optional<Side> side);
// The biggest lines of the period (split parts of another side on their own), at most 8.
// A failing listing gives none.
std::vector<transactions::TxnRow> behind(const App& app, const PeriodKey& period,
                                         const std::optional<std::string>& category, bool income,
                                         std::optional<Side> side);
Result<Answer> answer_query(const App& app, const Query& query);

// The keyword route: none when no intent keyword hits.
Result<std::optional<Answer>> rules_query(const App& app, std::string_view question);
// The model route: the help answer whenever the model is missing, fails or can't be read.
Result<Answer> model_query(const App& app, std::string_view question);

// The whole question: trimmed; the plan check, then the rules, then the model.
Result<Answer> ask(App& app, std::string_view question);

}  // namespace fin_app::ask
