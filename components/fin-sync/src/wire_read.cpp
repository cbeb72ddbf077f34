// wire_read.cpp: a batch's text read as it comes, in either form.
#include "wire_read.hpp"

#include <algorithm>
#include <limits>

#include "fin_core/result.hpp"
#include "read.hpp"

namespace fin_sync::detail {

namespace {

using fin_core::json::Bounds;
using fin_core::json::Json;

constexpr auto kU32 = std::numeric_limits<std::uint32_t>::max();
constexpr auto kU64 = std::numeric_limits<std::uint64_t>::max();
// No member name the reader knows is longer ("household"): a longer one is read only this far.
constexpr std::size_t kKnownName = 16;
// Nor can a longer household or device id name the file being read.
constexpr std::size_t kHeadText = 64;
// A number, where one is wanted, never takes more.
constexpr Bounds kNumber{64, 64};

}  // namespace

// `bounds` is kept as a pointer and must outlive the reader. Null means names and texts are read
// whole and operations go unchecked. The checker is made once here and serves each operation that
// follows.
BatchReader::BatchReader(fin_core::TextSource& text, Form form, const seal::ReadBounds* bounds,
                         std::optional<std::string> writer)
    : in_(text), form_(form), bounds_(bounds), writer_(std::move(writer)) {
  if (bounds_ != nullptr && bounds_->checks != nullptr) check_ = bounds_->checks();
}

// Runs on a finished operation, after its table, gid and field are set. Nothing is checked without
// bounds or when a writer was given. A value that lost something fails only if the operation is a
// Set and its field names an error for that; otherwise the shortened value goes on to the checker.
Faulted<void> BatchReader::checked(const op::Op& op, const fin_core::json::Kept& kept) {
  if (bounds_ == nullptr || writer_) return {};
  if (kept.dropped && op.kind == op::OpKind::Set) {
    if (const auto past = bounds_->value(op.table, op.field).past_bounds)
      return tl::unexpected(Fault{*past, std::string(seal::error_text(*past))});
  }
  if (check_) {
    if (const auto why = check_->check(op))
      return tl::unexpected(Fault{*why, std::string(seal::error_text(*why))});
  }
  return {};
}

// Turns the JSON reader's last fault into the matching SealError and keeps its message. Use it
// when a call on in_ has failed; malformed is for JSON that reads well but has the wrong shape.
Fault BatchReader::unread(std::string text) const {
  using Why = fin_core::json::BoundedReader::Fault;
  switch (in_.fault()) {
    case Why::Syntax:
      return Fault{seal::SealError::NotJson, std::move(text)};
    case Why::Utf8:
      return Fault{seal::SealError::NotUtf8, std::move(text)};
    case Why::Repeat:
      return Fault{seal::SealError::Repeated, std::move(text)};
    case Why::Number:
      return Fault{seal::SealError::LargeNumber, std::move(text)};
  }
  return Fault{seal::SealError::NotJson, std::move(text)};
}

// Peeks at the text, so it must be called while the reader still stands where the wrong value was
// found. For a batch that ends right after "household": the peek gives the end mark inside an open
// object, and the error is NotJson instead of Malformed.
Fault BatchReader::malformed(std::string text) {
  // A text cut short is no JSON, whatever was wanted next.
  if (in_.open_depth() != 0 && in_.peek() == '\0')
    return Fault{seal::SealError::NotJson, "unexpected end of text"};
  return Fault{seal::SealError::Malformed, std::move(text)};
}

Fault BatchReader::repeated(std::string_view name) {
  return Fault{seal::SealError::Repeated, fin_core::json::duplicate_field(name)};
}

// A text longer than `most` is refused, not shortened, because a shortened id could equal another
// one. Without bounds `most` is ignored, which is why callers may pass 0 then.
Faulted<std::string> BatchReader::name(std::size_t most, seal::SealError too_long,
                                       std::string_view what) {
  if (in_.peek() != '"') return tl::unexpected(malformed(wrong_type(what, "a string")));
  bool cut = false;
  auto text = in_.string(bounds_ != nullptr ? most : fin_core::json::kWhole, &cut);
  if (!text) return tl::unexpected(unread(text.error()));
  if (cut) return tl::unexpected(Fault{too_long, fmt::format("a {} is too long", what)});
  return std::move(*text);
}

// The value is read as any JSON within kNumber and judged afterwards, so a string or a negative
// number is reported as malformed, while broken JSON is reported through unread.
Faulted<std::uint64_t> BatchReader::unsigned_number(std::string_view what, std::uint64_t max) {
  auto v = in_.value(kNumber);
  if (!v) return tl::unexpected(unread(v.error()));
  auto u = unsigned_value(*v, what, max);
  if (!u) return tl::unexpected(malformed(u.error()));
  return *u;
}

namespace {

// A text passed on as it is read, its first `most` bytes kept.
class AsGiven final : public fin_core::TextSource {
 public:
  AsGiven(fin_core::TextSource& from, std::size_t most) : from_(from), most_(most) {}
  // Hands each piece on unchanged whether or not it is kept, so the reader behind it sees the full
  // text even after the copy has stopped.
  std::string_view next() override {
    const std::string_view piece = from_.next();
    // Once a piece did not fit, nothing more is added; a later short piece would otherwise leave a
    // gap in the kept text.
    if (!whole_) return piece;
    if (text_.size() + piece.size() <= most_) {
      text_.append(piece);
    } else {
      whole_ = false;
      // Steps back while the first byte left out continues a UTF-8 character. With most_ at 4 and
      // the piece "abcé" of 5 bytes, room starts at 4, byte 4 is a continuation byte, and room
      // drops to 3, keeping "abc". The piece is longer than room here, so piece[room] exists.
      std::size_t room = most_ - text_.size();
      while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
      text_.append(piece.substr(0, room));
    }
    return piece;
  }
  // The text, when all of it was within `most`.
  std::optional<std::string> whole() && {
    if (!whole_) return std::nullopt;
    return std::move(text_);
  }
  // Its first bytes as far as `most`, never inside a character.
  std::string first() && { return std::move(text_); }

 private:
  fin_core::TextSource& from_;
  std::size_t most_;
  std::string text_;
  bool whole_ = true;
};

}  // namespace

// Reads one value within the bounds of its table and field and notes in `kept` what was cut or
// dropped. A string in a field with inner bounds is parsed as JSON while it streams by, and the
// result is again a string; other values are read directly.
Faulted<Json> BatchReader::value_of(std::string_view table, std::string_view field,
                                    fin_core::json::Kept& kept) {
  const seal::FieldBounds bounds =
      bounds_ != nullptr ? bounds_->value(table, field) : seal::FieldBounds{};
  if (bounds.inner && in_.peek() == '"') {
    // A text that holds JSON: read as JSON as it comes, never held whole.
    fin_core::json::BoundedReader::StringText text(in_);
    // The readers form a chain: `text` undoes the outer string, `as_given` copies what passes,
    // `inner` parses it. They hold on to one another, so all three must live until the result is
    // taken.
    AsGiven as_given(text, bounds.raw_bytes);
    fin_core::json::BoundedReader inner(as_given);
    inner.skip_byte_order_mark();
    auto v = inner.value(*bounds.inner, &kept);
    // Content after the first value means the text as a whole is not JSON: 12 passes, 12 abc does
    // not.
    const bool json = v && inner.at_end();
    // The inner reader may stop early, so the outer string is run to its closing quote before in_
    // is used again. This comes before either result is returned, since a fault in the outer
    // string fails the batch.
    if (auto rest = text.finish(); !rest) return tl::unexpected(unread(rest.error()));
    if (!json) return Json(std::move(as_given).first());
    // `hold` must run before the choice below, as its answer decides whether the original spelling
    // may be returned.
    if (bounds.hold != nullptr && bounds.hold(*v)) kept.dropped = true;
    kept.bytes = std::min(kept.bytes, bounds.raw_bytes);
    // The text goes back byte for byte, spacing included, only if nothing was cut or dropped and
    // it fitted in raw_bytes. Otherwise the bounded value is written out anew.
    if (kept.texts_cut == 0 && !kept.dropped)
      if (auto whole = std::move(as_given).whole()) return Json(std::move(*whole));
    return Json(fin_core::json::write(*v));
  }
  auto v = in_.value(bounds.value, &kept);
  if (!v) return tl::unexpected(unread(v.error()));
  if (bounds.hold != nullptr && bounds.hold(*v)) kept.dropped = true;
  return std::move(*v);
}

// Reads members of the outer object until the operations array opens (Rows) or the object closes
// (Done). It is entered again after the array, so members may stand on either side of it, and
// head_ is complete only at Done.
Faulted<void> BatchReader::members() {
  const auto failed = [&](const std::string& text) { return tl::unexpected(unread(text)); };
  const auto wrong = [&](const std::string& text) { return tl::unexpected(malformed(text)); };
  if (state_ == State::Start) {
    in_.skip_byte_order_mark();
    if (in_.peek() != '{') {
      // An empty text, broken JSON and content after the value are each reported as the JSON
      // reader's fault. Skipping the value first lets those come before the complaint that it is
      // no object.
      if (in_.peek() == '\0') return failed(in_.fail().value());
      if (auto skipped = in_.skip(); !skipped) return failed(skipped.error());
      if (!in_.at_end()) return failed(in_.fail().value());
      // A value, but no object: the JSON reader's own words for it.
      return wrong("invalid type: expected an object");
    }
    if (auto open = in_.open_object(); !open) return failed(open.error());
  }
  // The array goes by one name per form. The other form's name counts as unknown, so its array is
  // skipped and the batch then fails for the missing member.
  const std::string_view ops_name = form_ == Form::Compact ? "rows" : "ops";
  while (true) {
    std::string member;
    bool cut = false;
    auto more = in_.next_member(member, kKnownName, &cut);
    if (!more) return failed(more.error());
    if (!*more) {
      if (!in_.at_end()) return failed(in_.fail().value());
      // Members come in any order, so what is missing can be told only at the closing brace.
      // "read" is optional and not asked for.
      for (const std::string_view required : {"schema", "household", "device", "seq"})
        if (!seen_.contains(required)) return wrong(missing(required));
      if (!seen_.contains(ops_name)) return wrong(missing(ops_name));
      state_ = State::Done;
      return {};
    }
    // A cut name is unknown even if its first bytes spell a known one.
    const bool known = !cut && (member == "schema" || member == "household" || member == "device" ||
                                member == "seq" || member == ops_name || member == "read");
    if (!known) {
      // A member the reader does not know is checked and left, never held.
      if (auto skipped = in_.skip(); !skipped) return failed(skipped.error());
      continue;
    }
    if (!seen_.insert(member).second) return tl::unexpected(repeated(member));
    if (member == "schema") {
      // The limit kU32 is applied before the cast, so a larger schema is an error and does not
      // wrap round.
      MARLOW_ASSIGN_OR_RETURN(const auto schema, unsigned_number("schema", kU32));
      head_.schema = static_cast<std::uint32_t>(schema);
    } else if (member == "seq") {
      MARLOW_ASSIGN_OR_RETURN(head_.seq, unsigned_number("seq", kU64));
    } else if (member == "household" || member == "device") {
      if (in_.peek() != '"') return wrong(wrong_type(member, "a string"));
      bool long_text = false;
      auto text = in_.string(bounds_ != nullptr ? kHeadText : fin_core::json::kWhole, &long_text);
      if (!text) return failed(text.error());
      // A long household or device id is shortened, not refused; the flag remembers this for
      // either of the two, whichever comes first.
      head_cut_ = head_cut_ || long_text;
      (member == "household" ? head_.household : head_.device) = std::move(*text);
    } else if (member == "read") {
      MARLOW_TRY(cursors());
    } else {
      if (in_.peek() != '[') return wrong(wrong_type(ops_name, "an array"));
      if (auto open = in_.open_list(); !open) return failed(open.error());
      // The array is left open: next reads its entries one at a time, and members goes on only
      // after the array has closed.
      state_ = State::Rows;
      return {};
    }
  }
}

// Fills head_.read with a number for each device id. Unlike the ids in the head, a device id that
// is too long ends the read with an error.
Faulted<void> BatchReader::cursors() {
  if (in_.peek() != '{') return tl::unexpected(malformed(wrong_type("read", "an object")));
  if (auto open = in_.open_object(); !open) return tl::unexpected(unread(open.error()));
  const std::size_t most = bounds_ != nullptr ? bounds_->device_bytes : fin_core::json::kWhole;
  // Without bounds the largest number stands for no limit.
  const std::size_t kept = bounds_ != nullptr ? bounds_->cursors : kU64;
  while (true) {
    std::string device;
    bool cut = false;
    auto more = in_.next_member(device, most, &cut);
    if (!more) return tl::unexpected(unread(more.error()));
    if (!*more) return {};
    if (cut) return tl::unexpected(Fault{seal::SealError::LongDevice, "a device id is too long"});
    MARLOW_ASSIGN_OR_RETURN(const auto upto, unsigned_number("read", kU64));
    if (head_.read.contains(device)) return tl::unexpected(repeated(device));
    // Past as many computers as a household can hold, cursors are read and left.
    if (head_.read.size() < kept) head_.read.emplace(std::move(device), upto);
  }
}

// Returns the next member named in `known`, leaving its value for the caller to read before the
// next call. An empty string means the object has closed; a member whose own name is empty cannot
// be mistaken for that, since it is not in `known` and is skipped. The caller keeps `seen` and
// uses it again to find missing members.
Faulted<std::string> BatchReader::known_member(std::span<const std::string_view> known,
                                               std::set<std::string, std::less<>>& seen) {
  while (true) {
    std::string member;
    bool cut = false;
    auto more = in_.next_member(member, kKnownName, &cut);
    if (!more) return tl::unexpected(unread(more.error()));
    if (!*more) return std::string();
    if (cut || std::find(known.begin(), known.end(), member) == known.end()) {
      if (auto skipped = in_.skip(); !skipped) return tl::unexpected(unread(skipped.error()));
      continue;
    }
    if (!seen.insert(member).second) return tl::unexpected(repeated(member));
    return member;
  }
}

// Reads a stamp whose three members may come in any order but must all be there. known_member
// returns no other names, so the last branch can only be "dev".
Faulted<clock::Hlc> BatchReader::stamp_object(std::string_view what) {
  if (in_.peek() != '{') return tl::unexpected(malformed(wrong_type(what, "an object")));
  if (auto open = in_.open_object(); !open) return tl::unexpected(unread(open.error()));
  clock::Hlc at;
  static constexpr std::string_view kKnown[] = {"ms", "n", "dev"};
  std::set<std::string, std::less<>> seen;
  while (true) {
    auto next = known_member(kKnown, seen);
    if (!next) return tl::unexpected(std::move(next.error()));
    const std::string& member = *next;
    if (member.empty()) break;
    if (member == "ms") {
      MARLOW_ASSIGN_OR_RETURN(at.ms, unsigned_number("ms", kU64));
    } else if (member == "n") {
      MARLOW_ASSIGN_OR_RETURN(const auto n, unsigned_number("n", kU32));
      at.n = static_cast<std::uint32_t>(n);
    } else {
      MARLOW_ASSIGN_OR_RETURN(
          at.dev, name(bounds_ != nullptr ? bounds_->device_bytes : fin_core::json::kWhole,
                       seal::SealError::LongDevice, "dev"));
    }
  }
  for (const std::string_view required : {"ms", "n", "dev"})
    if (!seen.contains(required)) return tl::unexpected(malformed(missing(required)));
  return at;
}

// Reads an operation written as an object, in any member order. "field", "value" and "base" may be
// absent. The bounds of a value depend on its table and field, so a value that comes before either
// is read twice: first within the widest bounds, then within its own.
Faulted<void> BatchReader::object_op(op::Op& out, fin_core::json::Kept& kept) {
  if (auto open = in_.open_object(); !open) return tl::unexpected(unread(open.error()));
  // Starting blank keeps members absent here from showing what an earlier operation left in `out`.
  out = op::Op();
  static constexpr std::string_view kKnown[] = {"schema", "table", "gid", "kind",
                                                "field",  "value", "at",  "base"};
  std::set<std::string, std::less<>> seen;
  bool wide = false;  // the value was read before its table and field were known
  while (true) {
    auto next = known_member(kKnown, seen);
    if (!next) return tl::unexpected(std::move(next.error()));
    const std::string& member = *next;
    if (member.empty()) break;
    if (member == "schema") {
      MARLOW_ASSIGN_OR_RETURN(const auto schema, unsigned_number("schema", kU32));
      out.schema = static_cast<std::uint32_t>(schema);
    } else if (member == "table") {
      MARLOW_ASSIGN_OR_RETURN(
          out.table, name(bounds_ ? bounds_->table_bytes : 0, seal::SealError::LongTable, "table"));
    } else if (member == "gid") {
      MARLOW_ASSIGN_OR_RETURN(
          out.gid, name(bounds_ ? bounds_->id_bytes : 0, seal::SealError::LongId, "gid"));
    } else if (member == "kind") {
      if (in_.peek() != '"') return tl::unexpected(malformed(wrong_type("kind", "a string")));
      // A longer kind is cut at kKnownName bytes, which matches neither word, so it ends as an
      // unknown kind and the message quotes just the kept part.
      auto kind = in_.string(kKnownName);
      if (!kind) return tl::unexpected(unread(kind.error()));
      if (*kind == "set")
        out.kind = op::OpKind::Set;
      else if (*kind == "delete")
        out.kind = op::OpKind::Delete;
      else
        return tl::unexpected(malformed(fmt::format("unknown operation kind `{}`", *kind)));
    } else if (member == "field") {
      MARLOW_ASSIGN_OR_RETURN(
          out.field, name(bounds_ ? bounds_->field_bytes : 0, seal::SealError::LongField, "field"));
    } else if (member == "value") {
      // For {"table", "value", "field"} the field is still unknown here, so `wide` is true; with
      // "value" after both it is false and value_of applies the field's own bounds at once.
      wide = !seen.contains("table") || !seen.contains("field");
      if (wide && bounds_ != nullptr) {
        auto v = in_.value(bounds_->widest, &kept);
        if (!v) return tl::unexpected(unread(v.error()));
        out.value = std::move(*v);
      } else {
        MARLOW_ASSIGN_OR_RETURN(out.value, value_of(out.table, out.field, kept));
      }
    } else if (member == "at") {
      MARLOW_ASSIGN_OR_RETURN(out.at, stamp_object("at"));
    } else if (in_.peek() == 'n') {
      // A null base means the same as none: out.base stays empty.
      auto null = in_.value(kNumber);
      if (!null) return tl::unexpected(unread(null.error()));
      if (!null->is_null()) return tl::unexpected(malformed(wrong_type("base", "a stamp")));
    } else {
      MARLOW_ASSIGN_OR_RETURN(out.base, stamp_object("base"));
    }
  }
  for (const std::string_view required : {"schema", "table", "gid", "kind", "at"})
    if (!seen.contains(required)) return tl::unexpected(malformed(missing(required)));
  // The loop has ended, so table and field are final whatever their order. The same `kept` is
  // passed again, so this pass reports into the same record as the first.
  if (wide && bounds_ != nullptr && seen.contains("value")) {
    // Read again within its own field's bounds, from what the widest kept.
    const std::string text = fin_core::json::write(out.value);
    const seal::FieldBounds field = bounds_->value(out.table, out.field);
    auto v = fin_core::json::parse_bounded(text, field.value, &kept);
    if (!v) return tl::unexpected(malformed(v.error()));
    if (field.hold != nullptr && field.hold(*v)) kept.dropped = true;
    out.value = std::move(*v);
  }
  return {};
}

// Reads [field, value, ms, n], optionally followed by a device id, and then optionally by the
// base's ms, n and device id: 4, 5 or 8 entries. Table and gid come from the enclosing row. A base
// cannot appear without a device id before it, because position alone tells the entries apart.
Faulted<void> BatchReader::compact_op(op::Op& out, bool& implicit, fin_core::json::Kept& kept) {
  const auto failed = [&](const std::string& text) { return tl::unexpected(unread(text)); };
  const auto wrong = [&](const std::string& text) { return tl::unexpected(malformed(text)); };
  // For entries that must be there: a list that closes early is an error, not an end.
  const auto entry = [&]() -> Faulted<void> {
    auto more = in_.next_entry();
    if (!more) return failed(more.error());
    if (!*more) return wrong(in_.fail().value());
    return {};
  };
  if (auto open = in_.open_list(); !open) return failed(open.error());
  out.schema = 1;
  out.table = table_;
  out.gid = gid_;
  out.kind = op::OpKind::Set;
  // `out` may still hold the previous operation. These are the parts that a short list or a
  // deletion would not overwrite.
  out.field.clear();
  out.at.dev.clear();
  out.base.reset();
  MARLOW_TRY(entry());
  if (in_.peek() == '"') {
    MARLOW_ASSIGN_OR_RETURN(
        out.field, name(bounds_ ? bounds_->field_bytes : 0, seal::SealError::LongField, "field"));
  } else {
    // null in place of the field makes the operation a deletion. Its value entry is still read
    // below, since the positions after it depend on it.
    auto null = in_.value(kNumber);
    if (!null) return failed(null.error());
    if (!null->is_null()) return wrong(wrong_type("field", "a string"));
    out.kind = op::OpKind::Delete;
  }
  MARLOW_TRY(entry());
  MARLOW_ASSIGN_OR_RETURN(out.value, value_of(out.table, out.field, kept));
  MARLOW_TRY(entry());
  MARLOW_ASSIGN_OR_RETURN(out.at.ms, unsigned_number("ms", kU64));
  MARLOW_TRY(entry());
  MARLOW_ASSIGN_OR_RETURN(const auto n, unsigned_number("n", kU32));
  out.at.n = static_cast<std::uint32_t>(n);
  const std::size_t device = bounds_ ? bounds_->device_bytes : 0;
  auto more = in_.next_entry();
  if (!more) return failed(more.error());
  // True when the list closed after four entries. If a writer is known, its id fills the gap
  // further down and the flag is cleared, so true tells the caller that at.dev is empty.
  implicit = !*more;
  if (*more) {
    MARLOW_ASSIGN_OR_RETURN(out.at.dev, name(device, seal::SealError::LongDevice, "dev"));
    more = in_.next_entry();
    if (!more) return failed(more.error());
    if (*more) {
      clock::Hlc base;
      MARLOW_ASSIGN_OR_RETURN(base.ms, unsigned_number("ms", kU64));
      MARLOW_TRY(entry());
      MARLOW_ASSIGN_OR_RETURN(const auto base_n, unsigned_number("n", kU32));
      base.n = static_cast<std::uint32_t>(base_n);
      MARLOW_TRY(entry());
      MARLOW_ASSIGN_OR_RETURN(base.dev, name(device, seal::SealError::LongDevice, "dev"));
      out.base = std::move(base);
      more = in_.next_entry();
      if (!more) return failed(more.error());
      // A ninth entry is refused.
      if (*more) return wrong(in_.fail().value());
    }
  } else if (writer_) {
    out.at.dev = *writer_;
    implicit = false;
  }
  return {};
}

// Returns true with one operation in `op`, or false once the outer object has closed, and again on
// each later call. It goes from Start through members to Rows, for the compact form into InRow and
// back for each row, then to After and through members to Done. On an error `op` may be partly
// filled.
Faulted<bool> BatchReader::next(op::Op& op, fin_core::json::Kept* kept_out, bool* implicit_out) {
  const auto failed = [&](const std::string& text) { return tl::unexpected(unread(text)); };
  const auto wrong = [&](const std::string& text) { return tl::unexpected(malformed(text)); };
  const auto row_shape = [&] { return wrong(wrong_type("rows", "[table, gid, operations]")); };
  fin_core::json::Kept kept;
  bool implicit = false;
  while (true) {
    switch (state_) {
      case State::Start:
      case State::After:
        MARLOW_TRY(members());
        continue;
      case State::Done:
        return false;
      case State::Rows: {
        auto more = in_.next_entry();
        if (!more) return failed(more.error());
        if (!*more) {
          // The array has closed; members now reads what follows it in the outer object.
          state_ = State::After;
          continue;
        }
        if (form_ == Form::Json) {
          if (in_.peek() != '{') return wrong(wrong_type("ops", "an operation"));
          MARLOW_TRY(object_op(op, kept));
          MARLOW_TRY(checked(op, kept));
          if (kept_out != nullptr) *kept_out = kept;
          if (implicit_out != nullptr) *implicit_out = false;
          return true;
        }
        // A run of operations on one row: [table, gid, [op, ...]].
        if (in_.peek() != '[') return row_shape();
        if (auto open = in_.open_list(); !open) return failed(open.error());
        // The three parts must come in this order. Table and gid are kept in the reader because
        // the row's operations are returned by later calls. The third part is only opened here,
        // leaving two lists open, the row and its operations.
        for (int part = 0; part < 3; ++part) {
          auto entry = in_.next_entry();
          if (!entry) return failed(entry.error());
          if (!*entry) return row_shape();
          if (part == 0) {
            if (in_.peek() != '"') return row_shape();
            MARLOW_ASSIGN_OR_RETURN(table_, name(bounds_ ? bounds_->table_bytes : 0,
                                                 seal::SealError::LongTable, "table"));
          } else if (part == 1) {
            if (in_.peek() != '"') return row_shape();
            MARLOW_ASSIGN_OR_RETURN(
                gid_, name(bounds_ ? bounds_->id_bytes : 0, seal::SealError::LongId, "gid"));
          } else {
            if (in_.peek() != '[') return row_shape();
            if (auto open = in_.open_list(); !open) return failed(open.error());
          }
        }
        state_ = State::InRow;
        continue;
      }
      case State::InRow: {
        auto more = in_.next_entry();
        if (!more) return failed(more.error());
        if (!*more) {
          // The row closes after its operations.
          auto after = in_.next_entry();
          if (!after) return failed(after.error());
          // The inner list has just closed, so this entry would belong to the row itself: a fourth
          // part is refused. A row with no operations passes and yields none.
          if (*after) return row_shape();
          state_ = State::Rows;
          continue;
        }
        // Each operation in a row picks its own form by its first character, so objects and lists
        // may be mixed.
        const char c = in_.peek();
        if (c == '{') {
          MARLOW_TRY(object_op(op, kept));
          // The row's table and gid replace what the object itself gave, and must do so before
          // checked looks at the operation.
          op.table = table_;
          op.gid = gid_;
        } else if (c == '[') {
          MARLOW_TRY(compact_op(op, implicit, kept));
        } else {
          return wrong(wrong_type("ops", "an operation"));
        }
        MARLOW_TRY(checked(op, kept));
        if (kept_out != nullptr) *kept_out = kept;
        if (implicit_out != nullptr) *implicit_out = implicit;
        return true;
      }
    }
  }
}

}  // namespace fin_sync::detail
