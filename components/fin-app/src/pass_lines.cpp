// pass_lines.cpp: see pass_lines.hpp.
#include "pass_lines.hpp"

#include <string>

#include "fin_app/business/business.hpp"
#include "fin_db/line_changes.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::pass_lines {

namespace {

namespace lc = fin_db::line_changes;

}  // namespace

// Works out which ledger lines a named pass still has to read, and notes how far it got. `written`
// turns the noted mark into ids or the `all` flag, `to_check` loads those lines, and the mark it
// returns goes to `checked` or `looked_at` afterwards. Inputs are noted beside the mark, so
// changed inputs start again from 0.
Result<Written> written(const fin_db::Db& db, std::string_view pass, std::string_view inputs,
                        std::size_t most_by_id) {
  const auto seen = lc::note_of(db, pass);
  MARLOW_ASSIGN_OR_RETURN(
      auto since, from_store(lc::since(db, seen && seen->inputs == inputs ? seen->mark : 0)));
  Written out;
  out.mark = since.in_transaction ? 0 : since.mark;
  // With a limit of 20000, exactly 20000 ids are still listed; one more sets `all` and leaves
  // `ids` empty.
  out.all = since.everything || since.ids.size() > most_by_id;
  if (!out.all) out.ids = std::move(since.ids);
  return out;
}

Result<Lines> to_check(const fin_db::Db& db, std::string_view pass, std::string_view inputs) {
  MARLOW_ASSIGN_OR_RETURN(auto written, pass_lines::written(db, pass, inputs));
  Lines out;
  out.mark = written.mark;
  if (written.all) {
    MARLOW_ASSIGN_OR_RETURN(out.lines, from_store(fin_db::lines::txns_between(
                                           db, business::far_past(), business::far_future())));
    out.all = true;
    return out;
  }
  for (const std::int64_t id : written.ids) {
    auto line = fin_db::lines::get_txn(db, id);
    if (line) {
      out.lines.push_back(std::move(*line));
    } else if (line.error().kind() != fin_db::DbError::Kind::NotFound) {
      return tl::unexpected(store_error(line.error()));
    }
  }
  return out;
}

Result<void> checked(const fin_db::Db& db, std::string_view pass, std::uint64_t mark,
                     std::string_view inputs) {
  if (mark == 0) return {};
  MARLOW_ASSIGN_OR_RETURN(auto after, from_store(lc::since(db, mark)));
  // The earlier note stays in place here, so the next run starts from that older mark.
  if (after.everything || after.in_transaction) return {};
  lc::note(db, pass, {std::string(inputs), after.mark});
  return {};
}

void looked_at(const fin_db::Db& db, std::string_view pass, std::uint64_t mark,
               std::string_view inputs) {
  if (mark != 0) lc::note(db, pass, {std::string(inputs), mark});
}

}  // namespace fin_app::pass_lines
