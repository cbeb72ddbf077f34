// pass_lines.hpp: the lines a pass over the whole ledger must look at: every line on its first
// run, after its inputs changed or when the store cannot tell; else only the lines written since
// its last run (the store's line log), so that a pass with nothing to do reads almost nothing.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"

namespace fin_app::pass_lines {

struct Lines {
  std::vector<fin_db::ledger::Txn> lines;  // by day then id when all, else by id
  bool all = false;
  // What `checked` notes; 0 when nothing may be noted (inside a transaction).
  std::uint64_t mark = 0;
};

// The ids of the lines `pass` must look at with `inputs`, for a pass that reads them itself:
// `all` (and no ids) when it must look at every line, or at more than `most_by_id` (past which
// one pass over all reads faster than one read per line).
struct Written {
  std::vector<std::int64_t> ids;  // ascending
  bool all = false;
  std::uint64_t mark = 0;  // as in Lines
};
Result<Written> written(const fin_db::Db& db, std::string_view pass, std::string_view inputs,
                        std::size_t most_by_id = 20000);

// The lines `pass` must look at with `inputs` (its rules and settings as text).
Result<Lines> to_check(const fin_db::Db& db, std::string_view pass, std::string_view inputs);

// Notes that `pass` found nothing left to change with `inputs` as of the lines it looked at,
// counting its own writes since `mark` (from `to_check`) as looked at.
Result<void> checked(const fin_db::Db& db, std::string_view pass, std::uint64_t mark,
                     std::string_view inputs);

// Notes that `pass` found nothing left to change with `inputs` as of `mark`; the lines written
// since, its own writes too, are looked at again next time.
void looked_at(const fin_db::Db& db, std::string_view pass, std::uint64_t mark,
               std::string_view inputs);

}  // namespace fin_app::pass_lines
