// commands/books/records.hpp: how the books' tables read the page's records of lines, views,
// watch lists and smart rules, each by its own reader.
#pragma once
#include "dispatch.hpp"
#include "fin_app/books/saved_views.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/watchlists.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace marlow_desktop_lib {

// Ties each record type to the function that parses it, by specialising ArgReader, so command rows
// can take such records like plain arguments. The smart rule alone needs an adapter, which turns
// the ledger's error into its text.
inline ArgRead<fin_ledger::smart_rules::SmartRule> smart_rule_from_json(const Json& value) {
  return fin_ledger::smart_rules::rule_from_json(value).map_error(
      [](const fin_ledger::LedgerError& e) { return e.text(); });
}

// A specialisation must be declared before the first use that would instantiate the general
// template, so a file whose rows take these records has to include this header first.
template <>
struct ArgReader<fin_app::transactions::SplitPart>
    : RecordReader<fin_app::transactions::SplitPart, &fin_app::transactions::split_part_from_json> {
};
template <>
struct ArgReader<fin_app::transactions::CategoryUndo>
    : RecordReader<fin_app::transactions::CategoryUndo,
                   &fin_app::transactions::category_undo_from_json> {};
template <>
struct ArgReader<fin_app::saved_views::SavedView>
    : RecordReader<fin_app::saved_views::SavedView, &fin_app::saved_views::from_json> {};
template <>
struct ArgReader<fin_app::watchlists::WatchList>
    : RecordReader<fin_app::watchlists::WatchList, &fin_app::watchlists::from_json> {};
// Uses the adapter above, not rule_from_json itself, so a bad rule is reported as text.
template <>
struct ArgReader<fin_ledger::smart_rules::SmartRule>
    : RecordReader<fin_ledger::smart_rules::SmartRule, &smart_rule_from_json> {};

}  // namespace marlow_desktop_lib
