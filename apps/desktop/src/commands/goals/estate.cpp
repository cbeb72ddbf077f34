// commands/goals/estate.cpp: stock-option grants, the estate settings and report, the estate
// documents, the survivor outlook and the family timeline. The estate report and the survivor
// outlook run their projections on a reader; the timeline is built from a copy of the household
// read on one.
#include "fin_app/goals/estate.hpp"
#include "commands/registry.hpp"
#include "fin_app/goals/estate_docs.hpp"
#include "fin_app/goals/family.hpp"
#include "fin_app/goals/stock_options.hpp"
#include "fin_app/goals/survivor.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::estate::EstateRow>
    : RecordReader<fin_app::estate::EstateRow, &fin_app::estate::row_from_json> {};
template <>
struct ArgReader<fin_app::stock_options::StoredGrant>
    : RecordReader<fin_app::stock_options::StoredGrant, &fin_app::stock_options::grant_from_json> {
};
template <>
struct ArgReader<fin_app::estate_docs::EstateDocs>
    : RecordReader<fin_app::estate_docs::EstateDocs, &fin_app::estate_docs::from_json> {};
template <>
struct ArgReader<fin_app::household::SurvivorRow>
    : RecordReader<fin_app::household::SurvivorRow,
                   &fin_core::json::rows::from_value<fin_app::household::SurvivorRow>> {};

namespace commands {

namespace {

// The household and today copied on a reader; the timeline built after.
Reply<std::vector<fin_app::family::LifeEvent>> family_timeline(Books& books) {
  fin_core::day::Day today{};
  MARLOW_ASSIGN_OR_RETURN(auto household, books.read([&](const fin_app::App& app) {
    today = app.today();
    return reply(fin_app::household::viewed(app));
  }));
  return fin_app::family::timeline(household, today);
}

}  // namespace

Table estate() {
  namespace so = fin_app::stock_options;
  static constexpr Command kRows[] = {
      quick_read<&so::options_summary>("options_summary"),
      quick_read<&so::option_grants>("option_grants"),
      quick<&so::save_option_grant>("save_option_grant", "index", "grant"),
      quick<&so::delete_option_grant>("delete_option_grant", "index"),
      quick<&so::add_options_to_plan>("add_options_to_plan"),
      quick_read<&fin_app::estate::estate_report>("estate_report", "year"),
      quick<&fin_app::estate::save_estate>("save_estate", "settings"),
      quick_read<&fin_app::survivor::survivor_outlook>("survivor_outlook"),
      quick<&fin_app::survivor::save_survivor>("save_survivor", "row"),
      quick_read<&fin_app::estate_docs::estate_documents>("estate_documents"),
      quick<&fin_app::estate_docs::save_estate_documents>("save_estate_documents", "docs"),
      quick<&family_timeline>("family_timeline"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
