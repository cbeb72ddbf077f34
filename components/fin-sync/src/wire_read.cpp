// wire_read.cpp: the compact change-file text read in one pass into its operations.
#include "wire_read.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "fin_core/compute.hpp"
#include "fin_core/result.hpp"
#include "fin_core/text.hpp"
#include "read.hpp"

namespace fin_sync::detail {

namespace {

using json::Json;
using seal::Batch;

constexpr auto kU32 = std::numeric_limits<std::uint32_t>::max();
constexpr auto kU64 = std::numeric_limits<std::uint64_t>::max();
// The least text an operation takes: [null,0,0,0].
constexpr std::size_t kLeastOpText = 12;
// Rows of at least this much text are read on several threads.
constexpr std::size_t kPartsFrom = std::size_t{4} << 20;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// A byte that may stand inside a string read without the JSON reader's help.
bool plain_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
}

// Has the kernel give `bytes` of fresh memory its pages in a call per slice, the slices side by
// side on the pool, rather than a fault at a time as they are first written: a first exchange's
// operations fill hundreds of megabytes. A kernel without the call leaves them to be faulted in
// as before.
void populate(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kSlice = std::uintptr_t{8} << 20;
  const auto from = (reinterpret_cast<std::uintptr_t>(at) + kPage - 1) & ~(kPage - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(at) + bytes;
  if (to <= from) return;
  fin_core::compute::Pool::shared().for_each((to - from + kSlice - 1) / kSlice, [&](std::size_t k) {
    const std::uintptr_t start = from + k * kSlice;
    (void)madvise(reinterpret_cast<void*>(start), std::min(kSlice, to - start),
                  MADV_POPULATE_WRITE);
  });
#else
  (void)at;
  (void)bytes;
#endif
}

// Where a reader puts the operations it reads: at the end of a list that grows, or into the
// places set aside for them in a list made ahead, with the indexes of those whose stamp names
// no device.
class Into {
 public:
  explicit Into(std::vector<op::Op>& ops) : ops_(ops), grow_(true) {}
  Into(std::vector<op::Op>& ops, std::size_t from, std::size_t to)
      : ops_(ops), next_(from), end_(to), grow_(false) {}

  // The next place; null once the places set aside are all taken.
  op::Op* next() {
    if (grow_) {
      ops_.emplace_back();
      next_ = ops_.size();
      return &ops_.back();
    }
    if (next_ == end_) return nullptr;
    return &ops_[next_++];
  }
  // The place last given takes the batch's device.
  void implicit() { implicit_.push_back(next_ - 1); }
  bool all_taken() const { return grow_ || next_ == end_; }
  std::vector<std::size_t>& implicits() { return implicit_; }

 private:
  std::vector<op::Op>& ops_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool grow_;
  std::vector<std::size_t> implicit_;
};

class Reader {
 public:
  explicit Reader(std::string_view text, seal::TextBytes bounds = nullptr)
      : s_(text), bounds_(bounds) {
    // The JSON reader skips a byte-order mark ahead of the text.
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  // With `outline`, the rows are measured into it rather than read.
  Read<Batch> batch(Outline* outline = nullptr, std::size_t ops_each = 0) {
    Batch batch;
    std::set<std::string, std::less<>> seen;
    std::vector<std::size_t> implicit;  // ops whose stamp is the batch device's
    MARLOW_TRY(expect('{'));
    if (!eat('}')) {
      while (true) {
        if (peek() != '"') return fail();
        MARLOW_ASSIGN_OR_RETURN(const std::string name, string());
        if (!seen.insert(name).second)
          return tl::unexpected(fmt::format("duplicate field `{}`", name));
        MARLOW_TRY(expect(':'));
        if (name == "schema") {
          MARLOW_ASSIGN_OR_RETURN(const auto schema, unsigned_number("schema", kU32));
          batch.schema = static_cast<std::uint32_t>(schema);
        } else if (name == "household") {
          MARLOW_ASSIGN_OR_RETURN(batch.household, text("household"));
        } else if (name == "device") {
          MARLOW_ASSIGN_OR_RETURN(batch.device, text("device"));
        } else if (name == "seq") {
          MARLOW_ASSIGN_OR_RETURN(batch.seq, unsigned_number("seq", kU64));
        } else if (name == "rows") {
          if (outline != nullptr)
            MARLOW_TRY(measure_rows(*outline, ops_each));
          else
            MARLOW_TRY(rows(batch, implicit));
        } else if (name == "read") {
          MARLOW_TRY(cursors(batch));
        } else {
          MARLOW_ASSIGN_OR_RETURN(const auto skipped, extent());
          MARLOW_TRY(parsed(skipped));
        }
        if (eat(',')) continue;
        MARLOW_TRY(expect('}'));
        break;
      }
    }
    space();
    if (i_ != s_.size()) return fail();
    for (const std::string_view name : {"schema", "household", "device", "seq", "rows"})
      if (!seen.contains(name)) return tl::unexpected(missing(name));
    stamp_implicit(batch, implicit);
    return batch;
  }

  // Rows side by side without the brackets of their list, as a piece of a batch written by
  // `device` holds them.
  Read<std::vector<op::Op>> loose_rows(std::string_view device) {
    i_ = 0;  // a piece begins with a row, never with a byte-order mark
    Batch batch;
    batch.device = device;
    std::vector<std::size_t> implicit;
    MARLOW_TRY(rows(batch, implicit, false));
    stamp_implicit(batch, implicit);
    return std::move(batch.ops);
  }

 private:
  tl::unexpected<std::string> fail() const {
    return tl::unexpected(i_ < s_.size() ? fmt::format("unexpected text at byte {}", i_)
                                         : std::string("unexpected end of text"));
  }

  void space() {
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
  }
  // The batch's device on the operations that left theirs out: side by side when there are
  // many, since each is a copy of its own.
  static void stamp_implicit(Batch& batch, const std::vector<std::size_t>& implicit) {
    // A run of one stays on this thread, as does all of it with no helpers.
    constexpr std::size_t kEach = 1 << 16;
    fin_core::compute::Pool::shared().for_each_in_runs(implicit.size(), kEach, [&](std::size_t k) {
      batch.ops[implicit[k]].at.dev = batch.device;
    });
  }

  // The next byte after white space; 0 at the end.
  char peek() {
    space();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  Read<void> expect(char c) {
    if (eat(c)) return {};
    return fail();
  }

  // Past the string whose opening quote is at `j`; npos when it does not end.
  std::size_t string_end(std::size_t j) const { return string_end_in(s_, j); }
  static std::size_t string_end_in(std::string_view s, std::size_t j) {
    for (++j; j < s.size(); ++j) {
      if (s[j] == '\\')
        ++j;
      else if (s[j] == '"')
        return j + 1;
    }
    return std::string_view::npos;
  }

  // The text of the next value: a string, a container with all it holds, or a run of the bytes
  // of a literal or number. Whether it is well formed is for the JSON reader to say.
  Read<std::string_view> extent() {
    const char first = peek();
    const std::size_t from = i_;
    std::size_t j = from;
    if (first == '"') {
      j = string_end(j);
    } else if (first == '[' || first == '{') {
      std::size_t depth = 0;
      while (j < s_.size()) {
        const char c = s_[j];
        if (c == '"') {
          j = string_end(j);
          if (j == std::string_view::npos) break;
          continue;
        }
        ++j;
        if (c == '[' || c == '{') {
          ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
          break;
        }
      }
      if (depth != 0) j = std::string_view::npos;
    } else {
      while (j < s_.size() && !is_space(s_[j]) && s_[j] != ',' && s_[j] != ']' && s_[j] != '}' &&
             s_[j] != ':')
        ++j;
      if (j == from) return fail();
    }
    if (j == std::string_view::npos) {
      i_ = s_.size();
      return fail();
    }
    i_ = j;
    return s_.substr(from, j - from);
  }

  static Read<Json> parsed(std::string_view text) { return json::parse(text); }

  Read<std::string> string() {
    if (peek() != '"') return fail();
    std::size_t j = i_ + 1;
    while (j < s_.size() && plain_byte(s_[j])) ++j;
    if (j < s_.size() && s_[j] == '"') {
      std::string out(s_.substr(i_ + 1, j - i_ - 1));
      i_ = j + 1;
      return out;
    }
    MARLOW_ASSIGN_OR_RETURN(const auto whole, extent());
    MARLOW_ASSIGN_OR_RETURN(auto value, parsed(whole));
    return std::move(value.get_ref<std::string&>());
  }

  Read<std::string> text(std::string_view name) {
    if (peek() != '"') return tl::unexpected(wrong_type(name, "a string"));
    return string();
  }

  // A plain integer is read here: optional minus, then digits without a leading zero, short
  // enough not to overflow. Anything else goes to the JSON reader.
  Read<Json> number() {
    MARLOW_ASSIGN_OR_RETURN(const auto token, extent());
    const bool negative = token.front() == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    const bool plain = !digits.empty() && digits.size() <= 18 &&
                       (digits.front() != '0' || digits.size() == 1) &&
                       std::all_of(digits.begin(), digits.end(), is_digit);
    if (!plain) return parsed(token);
    std::uint64_t u = 0;
    for (const char c : digits) u = u * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative) return Json(-static_cast<std::int64_t>(u));
    return Json(u);
  }

  Read<Json> value() {
    const char c = peek();
    if (c == '"') {
      MARLOW_ASSIGN_OR_RETURN(auto s, string());
      return Json(std::move(s));
    }
    if (c == '-' || is_digit(c)) return number();
    for (const std::string_view word : {"null", "true", "false"}) {
      if (s_.substr(i_, word.size()) == word) {
        i_ += word.size();
        if (word == "null") return Json(nullptr);
        return Json(word == "true");
      }
    }
    MARLOW_ASSIGN_OR_RETURN(const auto whole, extent());
    return parsed(whole);
  }

  // The next value with each text in it, member names too, cut to `most` bytes: a text past that
  // is read only as far as it is kept, never held whole, and the rest of it only checked.
  Read<Json> value(std::size_t most) {
    if (most == std::string_view::npos) return value();
    const char c = peek();
    if (c == '"') {
      const std::size_t end = string_end(i_);
      if (end == std::string_view::npos || end - i_ - 2 <= most) return value();
      MARLOW_ASSIGN_OR_RETURN(auto kept, cut_string(s_.substr(i_, end - i_), most));
      i_ = end;
      return Json(std::move(kept));
    }
    if (c != '[' && c != '{') return value();
    MARLOW_ASSIGN_OR_RETURN(const auto whole, extent());
    // No text inside is longer than the whole.
    if (whole.size() <= most) return parsed(whole);
    MARLOW_ASSIGN_OR_RETURN(const auto cut, texts_cut(whole, most));
    return parsed(cut ? std::string_view(*cut) : whole);
  }

  // The text of a container with each string in it past `most` bytes put as its kept part; none
  // when no string in it is that long.
  static Read<std::optional<std::string>> texts_cut(std::string_view text, std::size_t most) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    for (std::size_t j = 0; j < text.size();) {
      if (text[j] != '"') {
        ++j;
        continue;
      }
      const std::size_t end = string_end_in(text, j);
      if (end == std::string_view::npos) break;  // the JSON reader refuses it
      if (end - j - 2 > most) {
        if (!out) out.emplace();
        out->append(text.substr(copied, j - copied));
        MARLOW_ASSIGN_OR_RETURN(const auto kept, cut_string(text.substr(j, end - j), most));
        json::append_string(*out, kept);
        copied = end;
      }
      j = end;
    }
    if (out) out->append(text.substr(copied));
    return out;
  }

  // A string's text as the JSON reader makes it, up to `most` bytes and never cut inside a
  // character; the whole of `quoted` (its quotes included) is checked by the reader's rules.
  static Read<std::string> cut_string(std::string_view quoted, std::size_t most) {
    const auto refused = [] { return tl::unexpected(std::string("invalid string")); };
    const auto* p = reinterpret_cast<const unsigned char*>(quoted.data());
    const std::size_t n = quoted.size() - 1;  // the closing quote
    std::string out;
    bool full = false;
    const auto keep = [&](std::string_view bytes) {
      if (full || out.size() + bytes.size() > most) {
        full = true;
        return;
      }
      out.append(bytes);
    };
    const auto hex4 = [&](std::size_t at) -> std::optional<char32_t> {
      if (at + 4 > n) return std::nullopt;
      char32_t v = 0;
      for (std::size_t k = at; k < at + 4; ++k) {
        const unsigned char c = p[k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(d);
      }
      return v;
    };
    const auto in = [&](std::size_t at, unsigned char lo, unsigned char hi) {
      return at < n && p[at] >= lo && p[at] <= hi;
    };
    for (std::size_t i = 1; i < n;) {
      const unsigned char b = p[i];
      if (b < 0x20) return refused();
      if (b < 0x80 && b != '\\') {
        // A run of plain bytes at once.
        std::size_t j = i + 1;
        while (j < n && p[j] >= 0x20 && p[j] < 0x80 && p[j] != '\\') ++j;
        if (!full) {
          const std::size_t room = most - out.size();
          out.append(quoted.substr(i, std::min(room, j - i)));
          full = j - i > room;
        }
        i = j;
        continue;
      }
      if (b == '\\') {
        if (i + 1 >= n) return refused();
        const char e = static_cast<char>(p[i + 1]);
        const char* simple = nullptr;
        switch (e) {
          case '"':
            simple = "\"";
            break;
          case '\\':
            simple = "\\";
            break;
          case '/':
            simple = "/";
            break;
          case 'b':
            simple = "\b";
            break;
          case 'f':
            simple = "\f";
            break;
          case 'n':
            simple = "\n";
            break;
          case 'r':
            simple = "\r";
            break;
          case 't':
            simple = "\t";
            break;
          default:
            break;
        }
        if (simple != nullptr) {
          keep(std::string_view(simple, 1));
          i += 2;
          continue;
        }
        if (e != 'u') return refused();
        auto cp = hex4(i + 2);
        if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF)) return refused();
        i += 6;
        if (*cp >= 0xD800 && *cp <= 0xDBFF) {
          if (i + 1 >= n || p[i] != '\\' || p[i + 1] != 'u') return refused();
          const auto low = hex4(i + 2);
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return refused();
          cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          i += 6;
        }
        std::string encoded;
        fin_core::text::append_utf8(encoded, *cp);
        keep(encoded);
        continue;
      }
      // A character of two to four bytes, well formed as the JSON reader requires.
      std::size_t length = 0;
      if (b >= 0xC2 && b <= 0xDF) {
        length = in(i + 1, 0x80, 0xBF) ? 2 : 0;
      } else if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        length = in(i + 1, lo, hi) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
      } else if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        length = in(i + 1, lo, hi) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
      }
      if (length == 0) return refused();
      keep(quoted.substr(i, length));
      i += length;
    }
    return out;
  }

  Read<std::uint64_t> unsigned_number(std::string_view name, std::uint64_t max) {
    MARLOW_ASSIGN_OR_RETURN(const auto v, value());
    return unsigned_value(v, name, max);
  }

  Read<clock::Hlc> stamp(std::string dev) {
    MARLOW_ASSIGN_OR_RETURN(const auto ms, unsigned_number("ms", kU64));
    MARLOW_TRY(expect(','));
    MARLOW_ASSIGN_OR_RETURN(const auto n, unsigned_number("n", kU32));
    return clock::Hlc{ms, static_cast<std::uint32_t>(n), std::move(dev)};
  }

  Read<std::string> dev() {
    if (peek() != '"') return tl::unexpected(wrong_type("dev", "a string"));
    return string();
  }

  // [field or null, value, ms, n] with the stamp's device after when it is not the batch's, and
  // then the base's ms, n and device; or an operation of another schema as its object.
  Read<void> op(const std::string& table, const std::string& gid, Into& into) {
    const char c = peek();
    op::Op* const place = c == '{' || c == '[' ? into.next() : nullptr;
    if (place == nullptr) return tl::unexpected(wrong_type("ops", "an operation"));
    if (c == '{') {
      MARLOW_ASSIGN_OR_RETURN(const auto whole, extent());
      MARLOW_ASSIGN_OR_RETURN(auto object, parsed(whole));
      MARLOW_ASSIGN_OR_RETURN(*place, op::read_op(std::move(object)));
      place->table = table;
      place->gid = gid;
      return {};
    }
    ++i_;
    op::Op& out = *place;
    out.table = table;
    out.gid = gid;
    MARLOW_ASSIGN_OR_RETURN(auto field, value());
    if (field.is_null())
      out.kind = op::OpKind::Delete;
    else if (field.is_string())
      out.field = std::move(field.get_ref<std::string&>());
    else
      return tl::unexpected(wrong_type("field", "a string"));
    MARLOW_TRY(expect(','));
    MARLOW_ASSIGN_OR_RETURN(
        out.value, value(bounds_ == nullptr ? std::string_view::npos : bounds_(table, out.field)));
    MARLOW_TRY(expect(','));
    MARLOW_ASSIGN_OR_RETURN(out.at, stamp({}));
    if (eat(',')) {
      MARLOW_ASSIGN_OR_RETURN(out.at.dev, dev());
      if (eat(',')) {
        MARLOW_ASSIGN_OR_RETURN(auto base, stamp({}));
        MARLOW_TRY(expect(','));
        MARLOW_ASSIGN_OR_RETURN(base.dev, dev());
        out.base = std::move(base);
      }
    } else {
      into.implicit();
    }
    return expect(']');
  }

  // One run of operations on one row: [table, gid, [op, ...]].
  Read<void> row(Into& into) {
    const auto row_shape = [] {
      return tl::unexpected(wrong_type("rows", "[table, gid, operations]"));
    };
    if (!eat('[') || peek() != '"') return row_shape();
    MARLOW_ASSIGN_OR_RETURN(const std::string table, string());
    if (!eat(',') || peek() != '"') return row_shape();
    MARLOW_ASSIGN_OR_RETURN(const std::string gid, string());
    if (!eat(',') || !eat('[')) return row_shape();
    if (!eat(']')) {
      while (true) {
        MARLOW_TRY(op(table, gid, into));
        if (eat(',')) continue;
        MARLOW_TRY(expect(']'));
        break;
      }
    }
    if (!eat(']')) return row_shape();
    return {};
  }

  // The rows array, or with `bracketed` false its rows alone up to the end of the text.
  Read<void> rows(Batch& batch, std::vector<std::size_t>& implicit, bool bracketed = true) {
    const auto close = [&]() -> Read<void> {
      if (bracketed) return expect(']');
      space();
      if (i_ != s_.size()) return fail();
      return {};
    };
    if (bracketed) {
      if (!eat('[')) return tl::unexpected(wrong_type("rows", "an array"));
      if (eat(']')) return {};
    } else {
      space();
      if (i_ == s_.size()) return {};
    }
    if (s_.size() - i_ >= kPartsFrom) {
      // A first exchange brings a million operations and more: its rows are read in parts on
      // threads of their own. Whatever they do not all read whole is read again here, in one
      // pass, which answers as it always has.
      const std::size_t start = i_;
      if (rows_in_parts(batch, implicit, bracketed)) return close();
      batch.ops.clear();
      implicit.clear();
      i_ = start;
    }
    // Every operation closes a bracket and takes kLeastOpText at the least.
    batch.ops.reserve(std::min(static_cast<std::size_t>(std::count(
                                   s_.begin() + static_cast<std::ptrdiff_t>(i_), s_.end(), ']')),
                               (s_.size() - i_) / kLeastOpText));
    Into into(batch.ops);
    const auto read = [&]() -> Read<void> {
      while (true) {
        MARLOW_TRY(row(into));
        if (eat(',')) continue;
        return close();
      }
    }();
    implicit = std::move(into.implicits());
    return read;
  }

  // The rows array from its opening bracket, cut into pieces of whole rows.
  Read<void> measure_rows(Outline& outline, std::size_t ops_each) {
    if (!eat('[')) return tl::unexpected(wrong_type("rows", "an array"));
    if (eat(']')) return {};
    std::pair<std::size_t, std::size_t> piece{i_, i_};
    std::size_t held = 0;
    while (true) {
      if (peek() != '[') return tl::unexpected(wrong_type("rows", "[table, gid, operations]"));
      const std::size_t from = i_;
      std::size_t ops = 0;
      if (!skip_row(ops)) return fail();
      if (held != 0 && held + ops > ops_each) {
        outline.pieces.push_back(piece);
        piece = {from, from};
        held = 0;
      }
      piece.second = i_;
      held += ops;
      outline.ops += ops;
      if (eat(',')) continue;
      MARLOW_TRY(expect(']'));
      outline.pieces.push_back(piece);
      return {};
    }
  }

  // Past the row that opens here, counting the operations in it: the values that open on its
  // third level, which are its operations whenever the row reads. False when it does not close.
  bool skip_row(std::size_t& ops) {
    std::size_t depth = 0;
    for (std::size_t j = i_; j < s_.size();) {
      const char c = s_[j];
      if (c == '"') {
        j = string_end(j);
        if (j == std::string_view::npos) return false;
        continue;
      }
      ++j;
      if (c == '[' || c == '{') {
        if (++depth == 3) ++ops;
      } else if ((c == ']' || c == '}') && --depth == 0) {
        i_ = j;
        return true;
      }
    }
    return false;
  }

  // A run of whole rows: its first byte, its end and the operations it holds.
  struct Run {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t ops = 0;
  };

  // The rows array's elements from here, cut into about `parts` runs, the commas between runs
  // left out. Empty when the text is not rows of brackets followed by the array's close (or
  // when not `bracketed`, by the end of the text).
  std::vector<Run> row_runs(std::size_t parts, bool bracketed) {
    std::vector<Run> runs;
    Run run{i_, i_, 0};
    const std::size_t each = (s_.size() - i_) / parts + 1;
    while (true) {
      if (peek() != '[') return {};
      if (!skip_row(run.ops)) return {};
      run.to = i_;
      if (eat(',')) {
        if (run.to - run.from >= each) {
          runs.push_back(run);
          run = Run{i_, i_, 0};
        }
        continue;
      }
      if (bracketed ? peek() != ']' : (space(), i_ != s_.size())) return {};
      runs.push_back(run);
      return runs;
    }
  }

  // Reads the rows from here on the program's threads, each run straight into its own places
  // in the batch's list; false, with what was read left to be cleared, when any run does not
  // read into just the places its count set aside.
  bool rows_in_parts(Batch& batch, std::vector<std::size_t>& implicit, bool bracketed) {
    auto& pool = fin_core::compute::Pool::shared();
    if (pool.threads() < 2) return false;
    const auto runs = row_runs(std::size_t{pool.threads()} * 4, bracketed);
    if (runs.empty()) return false;
    std::vector<std::size_t> place(runs.size());
    std::size_t total = batch.ops.size();
    for (std::size_t k = 0; k < runs.size(); ++k) {
      place[k] = total;
      total += runs[k].ops;
    }
    // Rows counted to hold more operations than their text can (brackets alone) are read in one
    // pass, where the list grows only by what is read.
    if (total - batch.ops.size() > (runs.back().to - runs.front().from) / kLeastOpText)
      return false;
    batch.ops.reserve(total);
    populate(batch.ops.data(), total * sizeof(op::Op));
    batch.ops.resize(total);
    struct Part {
      std::vector<std::size_t> implicit;
      bool read = false;
    };
    std::vector<Part> parts(runs.size());
    pool.for_each(runs.size(), [&](std::size_t k) {
      // The text ends where the run does, so that a row running past it cannot read.
      const Run& run = runs[k];
      Reader reader(s_.substr(0, run.to), bounds_);
      reader.i_ = run.from;
      Into into(batch.ops, place[k], place[k] + run.ops);
      Part& out = parts[k];
      out.read = true;
      while (out.read) {
        if (!reader.row(into)) out.read = false;
        if (!reader.eat(',')) break;
      }
      reader.space();
      out.read = out.read && reader.i_ == run.to && into.all_taken();
      out.implicit = std::move(into.implicits());
    });
    if (!std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.read; }))
      return false;
    for (const Part& p : parts)
      implicit.insert(implicit.end(), p.implicit.begin(), p.implicit.end());
    i_ = runs.back().to;
    return true;
  }

  // The writer's read cursors: {device: seq, ...}.
  Read<void> cursors(Batch& batch) {
    if (!eat('{')) return tl::unexpected(wrong_type("read", "an object"));
    if (eat('}')) return {};
    while (true) {
      if (peek() != '"') return fail();
      MARLOW_ASSIGN_OR_RETURN(const std::string device, string());
      MARLOW_TRY(expect(':'));
      MARLOW_ASSIGN_OR_RETURN(const auto upto, unsigned_number("read", kU64));
      if (!batch.read.try_emplace(device, upto).second)
        return tl::unexpected(fmt::format("duplicate field `{}`", device));
      if (eat(',')) continue;
      return expect('}');
    }
  }

  std::string_view s_;
  seal::TextBytes bounds_ = nullptr;
  std::size_t i_ = 0;
};

}  // namespace

tl::expected<seal::Batch, std::string> read_wire(std::string_view text, seal::TextBytes bounds) {
  return Reader(text, bounds).batch();
}

tl::expected<Outline, std::string> outline_wire(std::string_view text, std::size_t ops_each) {
  Outline outline;
  MARLOW_ASSIGN_OR_RETURN(outline.head,
                          Reader(text).batch(&outline, std::max<std::size_t>(ops_each, 1)));
  return outline;
}

tl::expected<std::vector<op::Op>, std::string> read_wire_rows(std::string_view rows,
                                                              std::string_view device,
                                                              seal::TextBytes bounds) {
  // Read where they are: a piece may be one row of a gigabyte.
  return Reader(rows, bounds).loose_rows(device);
}

}  // namespace fin_sync::detail
