// fin_db/line_changes.hpp: which lines were written since a caller last asked, for callers that
// keep what they found from the lines and redo only what the changed ones touch.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db.hpp"

namespace fin_db::line_changes {

struct LineChanges {
  // Ask with this next time.
  std::uint64_t mark = 0;
  // The log cannot tell line by line: another connection committed, an account or a category
  // changed, the books were erased, or the log let go of what came after `since`.
  bool everything = false;
  // Inside a transaction that wrote: what is read now may still be rolled back, so keep nothing
  // of it (the mark is the one asked with). A transaction that only read reads what is committed.
  bool in_transaction = false;
  // The lines written or deleted since (ids, ascending, each once); empty when `everything`.
  std::vector<std::int64_t> ids;
};

// A pass's note on the connection: the mark from just after its last run over every line it
// could change, and the inputs (its rules and settings, as text) it ran with. A later run with
// the same inputs need read only the lines written since the mark.
struct PassNote {
  std::string inputs;
  std::uint64_t mark = 0;
};
[[nodiscard]] std::optional<PassNote> note_of(const Db& db, std::string_view pass);
void note(const Db& db, std::string_view pass, PassNote note);

// How many split parts this connection has written or deleted: a pass that reads lines' parts
// counts this among its inputs (another connection's commit shows as `everything` already).
[[nodiscard]] std::uint64_t parts_written(const Db& db);

// What this connection wrote to the lines since `since` (a mark from an earlier answer; 0 for
// none, which is everything). Writes that are rolled back stay in the log: reading such a line
// again finds it as it was.
[[nodiscard]] tl::expected<LineChanges, DbError> since(const Db& db, std::uint64_t since);

}  // namespace fin_db::line_changes
