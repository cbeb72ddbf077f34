// The page's record types against the records the commands answer: each key the program writes
// is one the page's type names, and each key the page's type requires is one the program writes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "dispatch.hpp"
#include "fin_app/ai/ai.hpp"
#include "fin_app/ai/estimate.hpp"
#include "fin_app/ai/explain.hpp"
#include "fin_app/ai/suggest.hpp"
#include "fin_app/ask/ask.hpp"
#include "fin_app/ask/ask_changes.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/ask/insights.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_app/assistants/assistant_page.hpp"
#include "fin_app/assistants/mcp_setup.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/forecast.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/estate.hpp"
#include "fin_app/goals/estate_docs.hpp"
#include "fin_app/goals/family.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_app/goals/stock_options.hpp"
#include "fin_app/goals/student_loan_view.hpp"
#include "fin_app/goals/survivor.hpp"
#include "fin_app/household/mine_yours.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/planning/interview.hpp"
#include "fin_app/planning/plan_check.hpp"
#include "fin_app/planning/plan_link.hpp"
#include "fin_app/planning/plan_vs_actual.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/planning/refine.hpp"
#include "fin_scanner/records.hpp"
#include "scanners.hpp"

namespace marlow_desktop_lib {
namespace {

struct PageKeys {
  std::set<std::string> all;
  std::set<std::string> required;  // without the `key?:` ones
};

// The top-level keys of `export type {name} = { ... };` in the page's api/{module}.ts; nested
// record types are left to their own entries.
PageKeys page_keys(std::string_view module, std::string_view name) {
  std::ifstream in(std::string(MARLOW_UI_SOURCE) + "/api/" + std::string(module) + ".ts");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::string head = "export type " + std::string(name) + " = {";
  const auto start = source.find(head);
  PageKeys keys;
  if (start == std::string::npos) return keys;
  int depth = 0;
  std::string body;
  for (std::size_t i = start + head.size() - 1; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) break;
    // Only the outer record's own text; inner records become blanks.
    body += depth == 1 ? c : ' ';
  }
  const std::regex key(R"((?:^|[{;,\s])([A-Za-z_][A-Za-z0-9_]*)(\??)\s*:)");
  for (std::sregex_iterator it(body.begin(), body.end(), key), end; it != end; ++it) {
    keys.all.insert((*it)[1].str());
    if ((*it)[2].str().empty()) keys.required.insert((*it)[1].str());
  }
  return keys;
}

template <class T>
std::set<std::string> program_keys(const T& sample) {
  std::set<std::string> keys;
  const auto written = to_answer(sample);
  for (const auto& [key, value] : written.items()) keys.insert(key);
  return keys;
}

struct Record {
  std::string_view module;
  std::string_view type;
  std::set<std::string> written;
};

TEST(RecordTypes, ThePageNamesTheKeysTheProgramWrites) {
  const Record records[] = {
      {"books/accounts", "AccountRow", program_keys(fin_app::AccountRow{})},
      {"books/totals", "PeriodRow", program_keys(fin_app::PeriodRow{})},
      {"books/transactions", "TxnRow", program_keys(fin_app::transactions::TxnRow{})},
      {"books/transactions", "HistoryEntry", program_keys(fin_app::txn_history::HistoryEntry{})},
      {"books/categories", "CategoryRow", program_keys(fin_app::categories::CategoryRow{})},
      {"import/statement_import", "ImportReport", program_keys(fin_app::ImportReport{})},
      {"books/month_close", "CloseReport", program_keys(fin_app::close::CloseReport{})},
      {"books/forecast", "Forecast", program_keys(fin_app::forecast::Forecast{})},
      {"budgets/budgets", "BudgetRow", program_keys(fin_app::budget::BudgetRow{})},
      {"household/household", "MineYoursOurs", program_keys(fin_app::mine_yours::MineYoursOurs{})},
      {"goals/goals", "GoalRow", program_keys(fin_app::goals::GoalRow{})},
      {"goals/goals", "DebtPlan", program_keys(fin_app::debts::DebtPlan{})},
      {"goals/goals", "ReturnsReport", program_keys(fin_app::returns::ReturnsReport{})},
      {"goals/goals", "LoanView", program_keys(fin_app::student_loans::LoanView{})},
      {"planning/plans", "PlanCheck", program_keys(fin_app::plan_check::PlanCheck{})},
      {"planning/plans", "Refine", program_keys(fin_app::refine::Refine{})},
      {"planning/plans", "PlanFromBooks", program_keys(fin_app::plan_link::PlanFromBooks{})},
      {"planning/plans", "Prefill", program_keys(fin_app::interview::Prefill{})},
      {"planning/plans", "PlanVsActual", program_keys(fin_app::plan_vs_actual::PlanVsActual{})},
      {"planning/plans", "ProgressReport", program_keys(fin_app::progress::ProgressReport{})},
      {"goals/estate", "OptionsSummary", program_keys(fin_app::stock_options::OptionsSummary{})},
      {"goals/estate", "GrantSummary", program_keys(fin_app::stock_options::GrantSummary{})},
      {"goals/estate", "AmtHint", program_keys(fin_app::stock_options::AmtHint{})},
      {"goals/estate", "StoredGrant", program_keys(fin_app::stock_options::StoredGrant{})},
      {"goals/estate", "EstateView", program_keys(fin_app::estate::EstateView{})},
      {"goals/estate", "EstateDocs", program_keys(fin_app::estate_docs::EstateDocs{})},
      {"goals/estate", "EstateDoc", program_keys(fin_app::estate_docs::EstateDoc{})},
      {"goals/estate", "WillPlan", program_keys(fin_app::estate_docs::WillPlan{})},
      {"goals/estate", "SurvivorOutlook", program_keys(fin_app::survivor::SurvivorOutlook{})},
      {"goals/estate", "SurvivorCase", program_keys(fin_app::survivor::SurvivorCase{})},
      {"goals/estate", "SurvivorYear", program_keys(fin_app::survivor::SurvivorYear{})},
      {"goals/estate", "LifeEvent", program_keys(fin_app::family::LifeEvent{})},
      {"ask/whatif", "WhatIfReply", program_keys(fin_app::chat::WhatIfReply{})},
      {"ask/ask", "Answer", program_keys(fin_app::ask::Answer{})},
      {"assistants/assistants", "Proposal", program_keys([] {
         fin_app::proposals::Proposal p;
         p.batch = std::string("ask-20260315-0");
         return p;
       }())},
      {"assistants/assistants", "AssistantAccess", program_keys(fin_app::mcp::AssistantAccess{})},
      {"assistants/assistants", "AssistantSetup", program_keys(fin_app::mcp::AssistantSetup{})},
      {"assistants/assistants", "LogEntry", program_keys(fin_app::assistant_access::LogEntry{})},
      {"ask/ask_changes", "ChangeBatch", program_keys(fin_app::ask_changes::ChangeBatch{})},
      {"ask/ask_changes", "BatchOutcome", program_keys(fin_app::ask_changes::BatchOutcome{})},
      {"ask/ask", "Fact", program_keys(fin_app::ask::Fact{})},
      {"ask/ask", "Insight", program_keys(fin_app::insights::Insight{})},
      {"ask/ask", "Explanation", program_keys(fin_app::explain::Explanation{})},
      {"ask/ask", "ValueEstimate", program_keys(fin_app::estimate::ValueEstimate{})},
      {"ask/ask", "CategorySuggestion", program_keys(fin_app::ai::CategorySuggestion{})},
      {"ask/ask", "AssumptionSuggestion", program_keys(fin_app::suggest::AssumptionSuggestion{})},
      {"library/scanners", "Scanner", program_keys(fin_scanner::Scanner{})},
      {"library/scanners", "ScanOptions", program_keys(fin_scanner::ScanOptions{})},
      {"library/scanners", "ScanResult", program_keys(ScanResult{})},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(std::string(record.module) + ".ts " + std::string(record.type));
    const PageKeys page = page_keys(record.module, record.type);
    ASSERT_FALSE(page.all.empty()) << "no such type on the page";
    for (const auto& key : record.written)
      EXPECT_TRUE(page.all.contains(key)) << key << " is written but the page's type lacks it";
    for (const auto& key : page.required)
      EXPECT_TRUE(record.written.contains(key)) << key << " is required but never written";
  }
}

}  // namespace
}  // namespace marlow_desktop_lib
