// commands/ask/ask.cpp: the Ask box and the AI aids of the plan, transactions and asset pages, and
// the dashboard's insights. The model-backed ones run on the worker pool and hold the books' lock
// through the model's answer; insights only read.
#include "fin_app/ask/ask.hpp"
#include "commands/registry.hpp"
#include "fin_app/ai/ai.hpp"
#include "fin_app/ai/estimate.hpp"
#include "fin_app/ai/explain.hpp"
#include "fin_app/ai/suggest.hpp"
#include "fin_app/ask/insights.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::explain::ExplainFacts>
    : RecordReader<fin_app::explain::ExplainFacts, &fin_app::explain::facts_from_json> {};

namespace commands {

Table ask() {
  static constexpr Command kRows[] = {
      blocking<&fin_app::ask::ask>("ask", "question"),
      blocking<&fin_app::explain::explain_result>("explain_result", "facts"),
      blocking<&fin_app::estimate::estimate_value>("estimate_value", "kind", "description"),
      blocking<&fin_app::ai::suggest_categories>("suggest_categories"),
      blocking<&fin_app::suggest::suggest_assumptions>("suggest_assumptions"),
      quick_read<&fin_app::insights::insights>("insights"),
  };
  return kRows;
}

}  // namespace commands

}  // namespace marlow_desktop_lib
