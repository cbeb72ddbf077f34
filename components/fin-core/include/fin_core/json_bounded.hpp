// fin_core/json_bounded.hpp: JSON read a piece at a time, keeping of each value only what its
// bounds allow. An outside text may hold a gigabyte in one value, or a list of a hundred million
// one-letter texts, which as a JSON value would take twenty times its text: this reader cuts
// each text as it reads it and, past a value's bound, reads its further list entries and object
// members only to check them. What it refuses and what it builds are the JSON reader's
// (fin_core::json::parse): the same syntax, numbers and strings, and a repeated key refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_core/text_source.hpp"

namespace fin_core::json {

inline constexpr std::size_t kWhole = std::string::npos;

// How much of a value is kept.
struct Bounds {
  // Each text and member name is kept to this many bytes, never cut inside a character.
  std::size_t text_bytes = kWhole;
  // The value's compact text in all: past it, list entries and object members are dropped as
  // they are read. The value itself is always kept, a text of it cut as above.
  std::size_t value_bytes = kWhole;
};

// What reading a value left out, and about what it holds.
struct Kept {
  std::size_t texts_cut = 0;  // texts and member names cut to their bound
  bool dropped = false;       // entries or members left out
  std::size_t bytes = 0;      // about the compact text of what was kept
  std::size_t values = 0;     // values kept (a list with two texts is three)
};

// Nothing any program writes is nested deeper than this; a kept value's entries past it are
// dropped as they are read (a skipped value may be nested as deep as it likes).
inline constexpr std::size_t kMostDepth = 64;
// Nor does any write a number of more characters.
inline constexpr std::size_t kMostNumber = 1024;

class BoundedReader {
 public:
  // What a name given twice in one object is: refused, as by the house reader, or the later
  // member kept, as nlohmann's own reader keeps it.
  enum class Repeats { Refused, LastStays };

  explicit BoundedReader(TextSource& source, Repeats repeats = Repeats::Refused);

  // What the reader's last refusal was about: the text's syntax (an escape or a control
  // character in a string too), a string's bytes that are no UTF-8 (or an escape of half a
  // character), a name given twice in one object, or a number past what a JSON value holds
  // (or past kMostNumber characters).
  enum class Fault { Syntax, Utf8, Repeat, Number };
  Fault fault() const { return fault_; }

  // Skips a byte-order mark at the very start, as the JSON reader does.
  void skip_byte_order_mark();
  // The next byte after white space, not taken; 0 at the end of the text.
  char peek() {
    if (at_ < piece_.size()) {
      const char c = piece_[at_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    }
    return peek_on();
  }
  // Takes the next byte after white space when it is `c`.
  bool eat(char c) {
    if (peek() != c || c == '\0') return false;
    ++at_;
    return true;
  }
  tl::expected<void, std::string> expect(char c);
  // Whether only white space is left.
  bool at_end() { return peek() == '\0' && !more(); }
  // "unexpected text at byte {}" where the reader stands, or "unexpected end of text".
  tl::unexpected<std::string> fail();

  // The string that opens here, its text kept to `most` bytes (never inside a character);
  // `cut`, when given, tells whether it was longer. All of it is checked.
  tl::expected<std::string, std::string> string(std::size_t most = kWhole, bool* cut = nullptr);
  // The value that starts here, kept within `bounds`.
  tl::expected<Json, std::string> value(const Bounds& bounds = {}, Kept* kept = nullptr);
  // The value that starts here, checked and left.
  tl::expected<void, std::string> skip();

  // The text of the string that opens here, decoded a piece at a time as it is read, for a text
  // that itself holds JSON. `finish` reads what is left of it, the closing quote too, and says
  // whether all of it was well formed; only then does the reader go on past it.
  class StringText final : public TextSource {
   public:
    explicit StringText(BoundedReader& in);
    std::string_view next() override;
    tl::expected<void, std::string> finish();

   private:
    BoundedReader& in_;
    std::string piece_;
    bool ended_ = false;
    std::optional<std::string> fault_;
  };

  // The object that opens here, a member at a time: `open_object`, then `next_member` until it
  // answers false at the closing brace. Each name is read as by `string`, with its colon.
  tl::expected<void, std::string> open_object();
  tl::expected<bool, std::string> next_member(std::string& name, std::size_t most = kWhole,
                                              bool* cut = nullptr);
  // The list that opens here, an entry at a time: true while an entry follows.
  tl::expected<void, std::string> open_list();
  tl::expected<bool, std::string> next_entry();
  // How many of the lists and objects opened so are still open.
  std::size_t open_depth() const { return first_.size(); }

 private:
  char peek_on();   // `peek` past white space and pieces
  bool more();      // whether the text goes on past what is at hand, fetching the next piece
  int get();        // the next byte, -1 at the end
  int peek_byte();  // the same, not taken
  tl::expected<void, std::string> string_into(std::string* out, std::size_t most, bool* cut);
  // Decodes the open string's text into `out` (none: only checks it), kept to `most` bytes
  // (`full` once it could keep no more), until `out` holds `want` bytes or the string closes:
  // true when it closed.
  tl::expected<bool, std::string> decode(std::string* out, std::size_t most, bool& full,
                                         std::size_t want);
  tl::expected<Json, std::string> scalar(std::size_t most, Kept& kept);
  tl::expected<std::string, std::string> number_token();
  tl::expected<void, std::string> literal(std::string_view word);
  tl::unexpected<std::string> refuse(Fault why, std::string text);

  TextSource& source_;
  Repeats repeats_;
  std::string_view piece_;
  std::size_t at_ = 0;        // in `piece_`
  std::uint64_t before_ = 0;  // bytes of the text before `piece_`
  bool ended_ = false;
  Fault fault_ = Fault::Syntax;
  std::vector<unsigned char> first_;  // per list or object opened by the caller: none read yet
};

// `text` read whole as one JSON value within `bounds`; the JSON reader's message when it is not
// one.
tl::expected<Json, std::string> parse_bounded(std::string_view text, const Bounds& bounds,
                                              Kept* kept = nullptr);

}  // namespace fin_core::json
