// fin_sync/compact.hpp: the numbers of a device's files: which file comes next, what a partner
// may read after its cursor, how far old change files may go once every partner has read them,
// and the operations of a snapshot. Pure decisions over plain values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_sync/clock.hpp"
#include "fin_sync/op.hpp"

namespace fin_sync::compact {

// A device writes a snapshot and drops read change files once it holds more than this many.
inline constexpr std::uint64_t kKeepFiles = 50;

// An unsigned decimal number with an optional leading "+", as "sync.seq" and "sync.read_by."
// hold them; none for anything else (the empty text included) or a number past 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text);

// The number of this device's next change file: one past the stored "sync.seq" or the highest
// number already in its folder, whichever is higher. An unreadable stored text counts as 0.
std::uint64_t next_file_number(std::optional<std::string_view> stored_seq,
                               const std::vector<std::uint64_t>& listed);

// How far this device's change files may be removed after a snapshot numbered `last`: no
// further than any partner has read. A partner with no position (none) or an unreadable one
// holds everything back.
std::uint64_t removal_bound(std::uint64_t last,
                            const std::vector<std::optional<std::string>>& read_by);

// What to read of one partner after `cursor`, the highest of its files applied here.
struct ReadPlan {
  std::optional<std::uint64_t> snapshot;  // apply this snapshot first
  std::vector<std::uint64_t> files;  // then these change files, in order, each one past the last
  // A file that has not arrived yet while later ones have: reading stops before it and tries
  // again next cycle. Files are never skipped for good, whatever order a cloud delivers them in.
  std::optional<std::uint64_t> missing;
};
// A gap right after the cursor is crossed only through a snapshot numbered past it; files the
// snapshot covers are not read. `listed` ascending, as `Folder::seqs` gives it.
ReadPlan read_plan(std::uint64_t cursor, const std::vector<std::uint64_t>& listed,
                   std::optional<std::uint64_t> snapshot);

// The operations of a snapshot: a set per recorded field (its value and recorded stamp, no
// base), then a delete per recorded deletion. Records whose stamp text does not read are left
// out. `Field` has table, gid, field, at (text) and value; `Tomb` has table, gid and at.
// One field's set, its value moved out; none when its stamp text does not read.
template <class Field>
std::optional<op::Op> snapshot_set(Field& f) {
  auto at = clock::hlc_parse(std::string_view(f.at));
  if (!at) return std::nullopt;
  return op::Op::set(f.table, f.gid, f.field, std::move(f.value), std::move(*at));
}
// One deletion's delete; none when its stamp text does not read.
template <class Tomb>
std::optional<op::Op> snapshot_delete(const Tomb& t) {
  auto at = clock::hlc_parse(std::string_view(t.at));
  if (!at) return std::nullopt;
  return op::Op::delete_row(t.table, t.gid, std::move(*at));
}
template <class Field, class Tomb>
std::vector<op::Op> snapshot_ops(std::vector<Field> fields, std::vector<Tomb> tombs) {
  std::vector<op::Op> ops;
  ops.reserve(fields.size() + tombs.size());
  for (auto& f : fields)
    if (auto op = snapshot_set(f)) ops.push_back(std::move(*op));
  for (const auto& t : tombs)
    if (auto op = snapshot_delete(t)) ops.push_back(std::move(*op));
  return ops;
}

}  // namespace fin_sync::compact
