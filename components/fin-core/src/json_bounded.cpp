// json_bounded.cpp: a JSON reader over a text in pieces that keeps only what a value's bounds
// allow. Values are built without recursion, so no depth of a text can exhaust the stack.
#include "fin_core/json_bounded.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_core::json {

namespace {

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
// Gives -1 for anything that is not a hex digit, the -1 of get() at the end of the text included,
// so a caller needs one check for both.
int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The grammar of a JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool number_grammar(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i == t.size()) return false;
  if (t[i] == '0') {
    // A leading zero must stand alone. For "01" the index stops at 1, no fraction or exponent
    // follows, and the last line refuses it because 1 is not the token's size of 2.
    ++i;
  } else if (is_digit(t[i])) {
    while (i < t.size() && is_digit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    const std::size_t from = ++i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == from) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t from = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == from) return false;
  }
  return i == t.size();
}

// The number a token of the grammar stands for, as the JSON reader makes it: a plain integer
// here, anything else (fractions, exponents, integers past 64 bits) by the reader itself, which
// refuses one past what a double holds.
tl::expected<Json, std::string> number_value(std::string_view token) {
  // The token must already have passed number_grammar: front() needs at least one character, and a
  // lone "-" would count as zero digits and come out as 0.
  const bool negative = token.front() == '-';
  const std::string_view digits = token.substr(negative ? 1 : 0);
  // Eighteen digits stay below 10^18, which fits a signed 64-bit integer, so neither the sum nor
  // the negation can overflow. A '.', 'e' or sign among the digits fails the all_of and goes to
  // parse().
  if (digits.size() <= 18 && std::all_of(digits.begin(), digits.end(), is_digit)) {
    std::uint64_t u = 0;
    for (const char c : digits) u = u * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative) return Json(-static_cast<std::int64_t>(u));
    return Json(u);
  }
  return parse(token);
}

// What an entry costs of a value's bound: its text, and the comma before it.
std::size_t scalar_bytes(const Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>().size() + 2;
  if (v.is_null()) return 4;
  if (v.is_boolean()) return v.get<bool>() ? 4 : 5;
  return 20;
}

}  // namespace

BoundedReader::BoundedReader(TextSource& source, Repeats repeats)
    : source_(source), repeats_(repeats) {}

// Makes sure a byte is at hand, fetching the next piece when the current one is used up. An empty
// piece from the source means the end for good, so a source must not give one midway. The old
// piece_ is replaced here: no view into it may be held across a call.
bool BoundedReader::more() {
  if (at_ < piece_.size()) return true;
  while (!ended_) {
    // The size of the finished piece is added before piece_ changes, which keeps before_ + at_ the
    // offset in the whole text that fail() reports.
    before_ += piece_.size();
    piece_ = source_.next();
    at_ = 0;
    if (piece_.empty()) {
      ended_ = true;
      return false;
    }
    return true;
  }
  return false;
}

int BoundedReader::get() {
  if (at_ == piece_.size() && !more()) return -1;
  // Through unsigned char, so that byte 0xFF reads as 255 and not as the -1 that marks the end.
  return static_cast<unsigned char>(piece_[at_++]);
}

void BoundedReader::skip_byte_order_mark() {
  // Does nothing once a byte has been consumed or a second piece fetched: a mark further in is
  // ordinary text and gets refused as such.
  if (before_ != 0 || at_ != 0 || !more()) return;
  // Only a whole mark at the start is skipped; its bytes may come in pieces.
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (piece_.size() >= kMark.size()) {
    if (piece_.starts_with(kMark)) at_ = kMark.size();
    return;
  }
  // A piece smaller than the mark: its bytes in turn. Part of a mark is no JSON at all: the
  // text is then read as beginning with the mark's first byte, which refuses it.
  for (std::size_t k = 0; k < kMark.size(); ++k) {
    // peek_byte rather than peek_on, which would pass over white space between the bytes of the
    // mark.
    if (peek_byte() == static_cast<unsigned char>(kMark[k])) {
      ++at_;
      continue;
    }
    if (k != 0) {
      // The earlier pieces are gone, so the reader cannot step back into them. It is given a
      // one-byte text instead, and ended_ keeps more() from fetching the rest behind it.
      piece_ = kMark.substr(0, 1);
      at_ = 0;
      ended_ = true;
    }
    return;
  }
}

int BoundedReader::peek_byte() {
  if (at_ == piece_.size() && !more()) return -1;
  return static_cast<unsigned char>(piece_[at_]);
}

// Leaves at_ on the byte it returns, so a caller may step over it with ++at_. The '\0' it gives at
// the end is also what a NUL byte in the text gives; fail() asks more() to tell the two apart.
char BoundedReader::peek_on() {
  while (true) {
    if (at_ == piece_.size() && !more()) return '\0';
    const char c = piece_[at_];
    if (!is_space(static_cast<unsigned char>(c))) return c;
    ++at_;
  }
}

tl::expected<void, std::string> BoundedReader::expect(char c) {
  if (eat(c)) return {};
  return fail();
}

tl::unexpected<std::string> BoundedReader::refuse(Fault why, std::string text) {
  fault_ = why;
  return tl::unexpected(std::move(text));
}

tl::unexpected<std::string> BoundedReader::fail() {
  fault_ = Fault::Syntax;
  // peek() comes first because it moves past white space: the offset below then names the byte
  // that was not expected, counted from 0.
  if (peek() == '\0' && !more()) return tl::unexpected(std::string("unexpected end of text"));
  return tl::unexpected(fmt::format("unexpected text at byte {}", before_ + at_));
}

// Reads the inside of a string, the opening quote already consumed. True means the closing quote
// was read, false that out reached `want` bytes and the string goes on; a later call continues
// there. A null out checks the string and stores nothing. Once `full` is set nothing more is
// stored, but the bytes are still read and checked up to the quote. An out that is given must not
// start longer than `most`, or the room left would wrap around.
tl::expected<bool, std::string> BoundedReader::decode(std::string* out, std::size_t most,
                                                      bool& full, std::size_t want) {
  // Takes a character whole or not at all, so a cut never leaves half of one. With most 4 and
  // "abc" stored, a three-byte character does not fit: full is set, the text stays "abc", and a
  // later "d" is left out too, though it would fit.
  const auto keep = [&](std::string_view bytes) {
    if (out == nullptr || full) return;
    if (out->size() + bytes.size() > most) {
      full = true;
      return;
    }
    out->append(bytes);
  };
  const auto hex4 = [&]() -> std::optional<char32_t> {
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = hex_digit(get());
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(d);
    }
    return v;
  };
  while (out == nullptr || out->size() < want) {
    if (at_ == piece_.size() && !more()) return refuse(Fault::Syntax, "invalid string");
    // A run of plain bytes at once.
    std::size_t j = at_;
    while (j < piece_.size()) {
      const auto b = static_cast<unsigned char>(piece_[j]);
      // Stops at whatever needs a closer look: control bytes, bytes of longer characters, the
      // closing quote and escapes. What is left is one byte per character and may be cut anywhere.
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++j;
    }
    if (j > at_) {
      if (out != nullptr && !full) {
        const std::size_t room = most - out->size();
        out->append(piece_.substr(at_, std::min(room, j - at_)));
        // With most 4 and "ab" stored, the run "cdef" has room for 2: "cd" is added and full is
        // set. A run of just "cd" fills the room exactly and is not a cut.
        full = j - at_ > room;
      }
      at_ = j;
      continue;
    }
    const int b = get();
    if (b == '"') return true;
    if (b < 0x20) return refuse(Fault::Syntax, "invalid string");
    if (b == '\\') {
      const int e = get();
      char simple = 0;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          simple = static_cast<char>(e);
          break;
        case 'b':
          simple = '\b';
          break;
        case 'f':
          simple = '\f';
          break;
        case 'n':
          simple = '\n';
          break;
        case 'r':
          simple = '\r';
          break;
        case 't':
          simple = '\t';
          break;
        case 'u':
          break;
        default:
          return refuse(Fault::Syntax, "invalid string");
      }
      if (simple != 0) {
        keep(std::string_view(&simple, 1));
        continue;
      }
      // Half of a character in an escape is no more UTF-8 than half of one in bytes.
      auto cp = hex4();
      if (!cp) return refuse(Fault::Syntax, "invalid string");
      // A low half with no high half before it. A high half is accepted only with a low one in the
      // escape right after it.
      if (*cp >= 0xDC00 && *cp <= 0xDFFF) return refuse(Fault::Utf8, "invalid UTF-8");
      if (*cp >= 0xD800 && *cp <= 0xDBFF) {
        if (get() != '\\' || get() != 'u') return refuse(Fault::Utf8, "invalid UTF-8");
        const auto low = hex4();
        if (!low) return refuse(Fault::Syntax, "invalid string");
        if (*low < 0xDC00 || *low > 0xDFFF) return refuse(Fault::Utf8, "invalid UTF-8");
        cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
      }
      std::string encoded;
      text::append_utf8(encoded, *cp);
      keep(encoded);
      continue;
    }
    // A character of two to four bytes, well formed as the JSON reader requires.
    const auto in = [](int c, int lo, int hi) { return c >= lo && c <= hi; };
    char bytes[4] = {static_cast<char>(b), 0, 0, 0};
    std::size_t length = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up lie past U+10FFFF, so these
    // lead bytes fall through to the refusal, as does a stray continuation byte.
    if (in(b, 0xC2, 0xDF)) {
      length = 2;
    } else if (in(b, 0xE0, 0xEF)) {
      length = 3;
    } else if (in(b, 0xF0, 0xF4)) {
      length = 4;
    } else {
      return refuse(Fault::Utf8, "invalid UTF-8");
    }
    for (std::size_t k = 1; k < length; ++k) {
      const int c = get();
      int lo = 0x80, hi = 0xBF;
      // Only the second byte has narrower limits: after 0xE0 and 0xF0 they shut out overlong
      // forms, after 0xED the surrogates, after 0xF4 anything past U+10FFFF. The -1 of a text that
      // ends here is out of range as well.
      if (k == 1) {
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
      }
      if (!in(c, lo, hi)) return refuse(Fault::Utf8, "invalid UTF-8");
      bytes[k] = static_cast<char>(c);
    }
    keep(std::string_view(bytes, length));
  }
  return false;
}

// Too long a string is no error: it is read to its closing quote, so the reader stands right after
// it, and `cut` tells that out holds only the beginning.
tl::expected<void, std::string> BoundedReader::string_into(std::string* out, std::size_t most,
                                                           bool* cut) {
  if (peek() != '"') return fail();
  ++at_;
  bool full = false;
  if (auto ended = decode(out, most, full, kWhole); !ended) return tl::unexpected(ended.error());
  if (cut != nullptr) *cut = full;
  return {};
}

BoundedReader::StringText::StringText(BoundedReader& in) : in_(in) {
  if (!in_.eat('"')) fault_ = "invalid string";
  ended_ = fault_.has_value();
}

// The view points into piece_ and holds until the next call. An empty one means the end or a
// fault; finish() tells which. A piece may be longer than kPiece, since decode checks the size
// only between runs and adds a run whole.
std::string_view BoundedReader::StringText::next() {
  piece_.clear();
  if (ended_) return {};
  bool full = false;
  constexpr std::size_t kPiece = 64 * 1024;
  auto ended = in_.decode(&piece_, kWhole, full, kPiece);
  if (!ended) {
    fault_ = ended.error();
    ended_ = true;
    return {};
  }
  ended_ = *ended;
  return piece_;
}

// Reads whatever the caller left of the string, so that the reader stands after the closing quote
// before anything else is read from it.
tl::expected<void, std::string> BoundedReader::StringText::finish() {
  while (!ended_) (void)next();
  if (fault_) return tl::unexpected(*fault_);
  return {};
}

tl::expected<std::string, std::string> BoundedReader::string(std::size_t most, bool* cut) {
  std::string out;
  if (auto read = string_into(&out, most, cut); !read) return tl::unexpected(read.error());
  return out;
}

// Gathers the token by its characters alone, across pieces, and stops before the first that cannot
// be in a number. Something like "1-2" comes out whole, so the result needs number_grammar before
// it is used.
tl::expected<std::string, std::string> BoundedReader::number_token() {
  std::string token;
  while (true) {
    if (at_ == piece_.size() && !more()) break;
    const char c = piece_[at_];
    if (!is_digit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') break;
    if (token.size() == kMostNumber) return refuse(Fault::Number, "number too long");
    token += c;
    ++at_;
  }
  return token;
}

// Checks the word only, not what follows: for "truex" the x stays unread and is refused by whoever
// next expects a comma, a bracket or the end.
tl::expected<void, std::string> BoundedReader::literal(std::string_view word) {
  for (const char c : word)
    if (get() != c) return refuse(Fault::Syntax, "invalid literal");
  return {};
}

tl::expected<Json, std::string> BoundedReader::scalar(std::size_t most, Kept& kept) {
  const char c = peek();
  if (c == '"') {
    bool cut = false;
    auto s = string(most, &cut);
    if (!s) return tl::unexpected(s.error());
    if (cut) ++kept.texts_cut;
    return Json(std::move(*s));
  }
  if (c == '-' || is_digit(c)) {
    // Most numbers are plain integers within the piece at hand: read where they lie.
    std::size_t j = at_ + (c == '-' ? 1 : 0);
    const std::size_t first = j;
    std::uint64_t u = 0;
    // Nineteen digits still fit in 64 unsigned bits, so u cannot overflow. The nineteenth is read
    // only to see that the number is too long for the short way.
    while (j < piece_.size() && j - first < 19 && is_digit(piece_[j]))
      u = u * 10 + static_cast<std::uint64_t>(piece_[j++] - '0');
    const std::size_t digits = j - first;
    // A byte after the digits must be at hand, since at the end of a piece the number may go on in
    // the next. "-120," gives three digits, u = 120 and the value -120; "012", "1.5", a lone "-"
    // and a number that ends the piece go through the token below. at_ has not moved yet, so the
    // token starts at the sign or first digit.
    if (digits != 0 && digits <= 18 && (piece_[first] != '0' || digits == 1) && j < piece_.size() &&
        !is_digit(piece_[j]) && piece_[j] != '.' && piece_[j] != 'e' && piece_[j] != 'E' &&
        piece_[j] != '-' && piece_[j] != '+') {
      at_ = j;
      if (c == '-') return Json(-static_cast<std::int64_t>(u));
      return Json(u);
    }
    auto token = number_token();
    if (!token) return tl::unexpected(token.error());
    if (!number_grammar(*token)) return refuse(Fault::Syntax, "invalid number");
    auto v = number_value(*token);
    if (!v) return refuse(Fault::Number, std::move(v.error()));
    return v;
  }
  if (c == 't') return literal("true").map([] { return Json(true); });
  if (c == 'f') return literal("false").map([] { return Json(false); });
  if (c == 'n') return literal("null").map([] { return Json(nullptr); });
  return fail();
}

// Reads one value of any depth and stores none of it, at the cost of one bit per open level.
// Strings, literals and number grammar are still checked, but not whether a name repeats or a
// number fits a double.
tl::expected<void, std::string> BoundedReader::skip() {
  // Each open list (false) or object (true), and whether an entry was read in it.
  std::vector<bool> open;
  bool first = true;
  while (true) {
    if (!open.empty()) {
      const bool object = open.back();
      if (eat(object ? '}' : ']')) {
        open.pop_back();
        // One flag serves all levels: a list or object that has just closed was itself an entry of
        // the one around it, so a comma or a closing bracket must come next there.
        first = false;
        if (open.empty()) return {};
        continue;
      }
      if (!first && !eat(',')) return fail();
      first = false;
      if (object) {
        if (auto name = string_into(nullptr, 0, nullptr); !name) return name;
        if (auto colon = expect(':'); !colon) return colon;
      }
    }
    const char c = peek();
    if (c == '[' || c == '{') {
      ++at_;
      open.push_back(c == '{');
      first = true;
      continue;
    }
    if (c == '"') {
      if (auto s = string_into(nullptr, 0, nullptr); !s) return s;
    } else if (c == '-' || is_digit(c)) {
      auto token = number_token();
      if (!token) return tl::unexpected(token.error());
      if (!number_grammar(*token)) return refuse(Fault::Syntax, "invalid number");
    } else {
      Kept ignored;
      if (auto v = scalar(0, ignored); !v) return tl::unexpected(v.error());
    }
    if (open.empty()) return {};
  }
}

// Entries are kept until the bound is reached; from then on the rest is still read and checked,
// but dropped. An explicit stack of frames takes the place of recursion. kept_out is written only
// on success.
tl::expected<Json, std::string> BoundedReader::value(const Bounds& bounds, Kept* kept_out) {
  Kept kept;
  const auto done = [&](Json v) -> tl::expected<Json, std::string> {
    if (kept_out != nullptr) *kept_out = kept;
    return v;
  };
  const char c = peek();
  if (c != '[' && c != '{') {
    // A value that is no list or object is kept whatever value_bytes says; only text_bytes limits
    // it.
    auto v = scalar(bounds.text_bytes, kept);
    if (!v) return v;
    kept.bytes = scalar_bytes(*v);
    kept.values = 1;
    return done(std::move(*v));
  }
  struct Frame {
    // Points into root. It stays good because nothing is added to a list or object while one of
    // its entries is open.
    Json* into;
    bool object;
    bool first = true;
    std::set<std::string, std::less<>> cut_names;  // names kept cut, which a later one may repeat
  };
  Json root = c == '{' ? Json::object() : Json::array();
  ++at_;
  std::vector<Frame> open;
  open.push_back({&root, c == '{', true, {}});
  kept.bytes = 2;
  kept.values = 1;
  bool spent = false;  // the bound is reached: every further entry is dropped
  const auto room = [&](std::size_t more) {
    return bounds.value_bytes == kWhole || kept.bytes + more <= bounds.value_bytes;
  };
  // An entry of the value itself that the bound ran out inside is left out whole, so that
  // what is kept holds only whole entries (a list of records, never half of one).
  std::string entry_name;  // of the value's entry being read, when the value is an object
  bool entry_spent = false;
  // With value_bytes 40, [{"a":1,"b":2}] counts 2 for the list, 2 for the object and 24 for "a",
  // 28 in all. "b" would add 25, so the bound is reached inside the first entry; when that object
  // closes it is erased and [] is left.
  const auto end_entry = [&] {
    if (!entry_spent) return;
    entry_spent = false;
    if (root.is_array())
      root.erase(root.size() - 1);
    else
      root.erase(entry_name);
  };
  while (!open.empty()) {
    Frame& f = open.back();
    if (eat(f.object ? '}' : ']')) {
      open.pop_back();
      if (open.size() == 1) end_entry();
      continue;
    }
    if (!f.first && !eat(',')) return fail();
    const std::size_t comma = f.first ? 0 : 1;
    f.first = false;
    std::string name;
    bool name_cut = false;
    if (f.object) {
      auto read = string(bounds.text_bytes, &name_cut);
      if (!read) return tl::unexpected(read.error());
      name = std::move(*read);
      if (auto colon = expect(':'); !colon) return tl::unexpected(colon.error());
    }
    // The 3 is for the name's two quotes and its colon. A second member "id":7 has a head of 1 + 2
    // + 3 = 6 and costs 26 with its number.
    const std::size_t head = comma + (f.object ? name.size() + 3 : 0);
    // The slot the entry goes in; a name given twice whole is refused, as by the JSON reader.
    const auto slot = [&]() -> tl::expected<Json*, std::string> {
      if (!f.object) {
        f.into->push_back(Json());
        return &f.into->back();
      }
      if (name_cut) ++kept.texts_cut;
      auto& members = f.into->get_ref<Json::object_t&>();
      const auto at = members.find(name);
      // Two long names may differ only past the cut, so an equal name is no proof of a repeat when
      // either was cut; the later value then takes the place of the earlier one.
      if (at != members.end() && !name_cut && !f.cut_names.contains(name) &&
          repeats_ == Repeats::Refused)
        return refuse(Fault::Repeat, duplicate_field(name));
      if (name_cut) f.cut_names.insert(name);
      Json& place = members[name];
      place = Json();
      return &place;
    };
    const char next = peek();
    if (next == '[' || next == '{') {
      // Too great a depth drops just this entry, and later ones may still be kept; lack of room
      // ends the keeping for good. The opening bracket has not been consumed here, because skip()
      // must see it.
      if (spent || open.size() >= kMostDepth || !room(head + 2)) {
        if (!spent && open.size() < kMostDepth) {
          spent = true;
          // At depth 1 the entry was never given a slot, so there is nothing to erase. Deeper, the
          // entry of the root that is now open is incomplete.
          entry_spent = open.size() > 1;
        }
        kept.dropped = true;
        if (auto skipped = skip(); !skipped) return tl::unexpected(skipped.error());
        continue;
      }
      auto place = slot();
      if (!place) return tl::unexpected(place.error());
      ++at_;
      if (open.size() == 1) entry_name = name;
      **place = next == '{' ? Json::object() : Json::array();
      kept.bytes += head + 2;
      ++kept.values;
      // This may move the frames, so f must not be used after it.
      open.push_back({*place, next == '{', true, {}});
      continue;
    }
    if (spent) {
      kept.dropped = true;
      if (auto skipped = skip(); !skipped) return tl::unexpected(skipped.error());
      continue;
    }
    std::size_t texts_cut = 0;
    Kept scalar_kept;
    // The cost is known only once the scalar is read. The slot is taken after the check for room,
    // so a dropped entry leaves no null behind, and its cut text is counted only if it is kept.
    auto v = scalar(bounds.text_bytes, scalar_kept);
    if (!v) return tl::unexpected(v.error());
    texts_cut = scalar_kept.texts_cut;
    const std::size_t bytes = head + scalar_bytes(*v);
    if (!room(bytes)) {
      entry_spent = entry_spent || (!spent && open.size() > 1);
      spent = true;
      kept.dropped = true;
      continue;
    }
    auto place = slot();
    if (!place) return tl::unexpected(place.error());
    **place = std::move(*v);
    kept.texts_cut += texts_cut;
    kept.bytes += bytes;
    ++kept.values;
  }
  return done(std::move(root));
}

// Opens a level on first_, the stack shared with open_list. next_member must then be called until
// it gives false, which closes the level, and the caller must read or skip each member's value
// between calls.
tl::expected<void, std::string> BoundedReader::open_object() {
  if (!eat('{')) return fail();
  first_.push_back(true);
  return {};
}

tl::expected<bool, std::string> BoundedReader::next_member(std::string& name, std::size_t most,
                                                           bool* cut) {
  if (first_.empty()) return fail();
  // Tried before the comma, so {} and the end after a member both close here. In {"a":1,} the
  // comma is eaten first and string() then refuses the bracket.
  if (eat('}')) {
    first_.pop_back();
    return false;
  }
  if (!first_.back() && !eat(',')) return fail();
  first_.back() = 0;
  auto read = string(most, cut);
  if (!read) return tl::unexpected(read.error());
  name = std::move(*read);
  if (auto colon = expect(':'); !colon) return tl::unexpected(colon.error());
  return true;
}

tl::expected<void, std::string> BoundedReader::open_list() {
  if (!eat('[')) return fail();
  first_.push_back(true);
  return {};
}

// True says only that an entry should follow. After the comma in [1,] it is still true, and the
// caller's read of the value meets the bracket and fails.
tl::expected<bool, std::string> BoundedReader::next_entry() {
  if (first_.empty()) return fail();
  if (eat(']')) {
    first_.pop_back();
    return false;
  }
  if (!first_.back() && !eat(',')) return fail();
  first_.back() = 0;
  return true;
}

tl::expected<Json, std::string> parse_bounded(std::string_view text, const Bounds& bounds,
                                              Kept* kept) {
  WholeText source(text);
  BoundedReader reader(source);
  reader.skip_byte_order_mark();
  auto value = reader.value(bounds, kept);
  if (!value) return value;
  // Anything but white space after the value refuses the whole text, as in "{} x". kept has been
  // filled by then, so it means something only when a value is returned.
  if (!reader.at_end()) return reader.fail();
  return value;
}

}  // namespace fin_core::json
