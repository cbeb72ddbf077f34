// json_scan.cpp: a validating recursive-descent reader that decodes only the string it is asked
// for.
#include "json_scan.hpp"

#include <cstdint>

namespace fin_ai::json_scan {

namespace {

// Validates a whole JSON text in one forward pass and extracts the string at a path of keys and
// indexes. value() picks object(), array(), string(), literal() or number() by the first
// character, and the two containers call back into it, passing down whether the path still
// matches. They share the cursor p_, and a false return from any of them ends the scan as NotJson.
// A match does not stop the scan, so Found is reported only for text that is valid to its last
// byte.
constexpr int max_depth = 512;

class Scanner {
 public:
  Scanner(std::string_view t, const std::vector<Step>& path, std::string& out)
      : t_(t), path_(path), out_(out) {}

  Outcome run() {
    skip_ws();
    if (!value(0, true)) return Outcome::NotJson;
    skip_ws();
    // Anything left after the first value, as in "1 2", makes the text invalid.
    if (p_ != t_.size()) return Outcome::NotJson;
    // NoString covers both a path that leads nowhere and one that leads to a value of another
    // type.
    return found_ ? Outcome::Found : Outcome::NoString;
  }

 private:
  void skip_ws() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r'))
      ++p_;
  }
  bool literal(std::string_view word) {
    if (t_.substr(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // `on_path`: the value sits at path_[0..depth).
  bool value(int depth, bool on_path) {
    // The top value has depth 0, and depth 512 is the last accepted; the limit keeps deeply nested
    // input from exhausting the stack.
    if (depth > max_depth || p_ >= t_.size()) return false;
    // A path of n steps ends at depth n, so an empty path asks for the top-level value itself.
    const bool target = on_path && static_cast<std::size_t>(depth) == path_.size();
    if (target) found_ = false;  // a later duplicate replaces an earlier find
    switch (t_[p_]) {
      case '{':
        return object(depth, on_path);
      case '[':
        return array(depth, on_path);
      case '"': {
        if (!target) return string(nullptr);
        // An earlier duplicate may have left text here, and string() only appends.
        out_.clear();
        found_ = string(&out_);
        return found_;
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool object(int depth, bool on_path) {
    ++p_;
    skip_ws();
    if (p_ < t_.size() && t_[p_] == '}') {
      ++p_;
      return true;
    }
    // Stays null when the path has ended, has already diverged, or holds an index at this depth;
    // nothing inside can then match.
    const std::string_view* want = nullptr;
    if (on_path && static_cast<std::size_t>(depth) < path_.size())
      want = std::get_if<std::string_view>(&path_[depth]);
    std::string key;
    while (true) {
      if (p_ >= t_.size() || t_[p_] != '"') return false;
      key.clear();
      if (!string(want != nullptr ? &key : nullptr)) return false;
      skip_ws();
      if (p_ >= t_.size() || t_[p_] != ':') return false;
      ++p_;
      skip_ws();
      if (!value(depth + 1, want != nullptr && key == *want)) return false;
      skip_ws();
      if (p_ < t_.size() && t_[p_] == ',') {
        ++p_;
        skip_ws();
        continue;
      }
      if (p_ < t_.size() && t_[p_] == '}') {
        ++p_;
        return true;
      }
      return false;
    }
  }

  bool array(int depth, bool on_path) {
    ++p_;
    skip_ws();
    if (p_ < t_.size() && t_[p_] == ']') {
      ++p_;
      return true;
    }
    const std::size_t* want = nullptr;
    if (on_path && static_cast<std::size_t>(depth) < path_.size())
      want = std::get_if<std::size_t>(&path_[depth]);
    for (std::size_t index = 0;; ++index) {
      if (!value(depth + 1, want != nullptr && index == *want)) return false;
      skip_ws();
      if (p_ < t_.size() && t_[p_] == ',') {
        ++p_;
        skip_ws();
        continue;
      }
      if (p_ < t_.size() && t_[p_] == ']') {
        ++p_;
        return true;
      }
      return false;
    }
  }

  // Checks the form without converting. A leading 0 ends the integer part, so in 01 the 1 is left
  // over and the caller rejects it.
  bool number() {
    const std::size_t start = p_;
    if (p_ < t_.size() && t_[p_] == '-') ++p_;
    if (p_ >= t_.size()) return false;
    if (t_[p_] == '0') {
      ++p_;
    } else if (t_[p_] >= '1' && t_[p_] <= '9') {
      while (p_ < t_.size() && digit(t_[p_])) ++p_;
    } else {
      return false;
    }
    if (p_ < t_.size() && t_[p_] == '.') {
      ++p_;
      if (p_ >= t_.size() || !digit(t_[p_])) return false;
      while (p_ < t_.size() && digit(t_[p_])) ++p_;
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      if (p_ >= t_.size() || !digit(t_[p_])) return false;
      while (p_ < t_.size() && digit(t_[p_])) ++p_;
    }
    return p_ > start;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // p_ moves only when all four digits are valid: 00e9 gives 233, and short or non-hex input gives
  // -1.
  int hex4() {
    if (p_ + 4 > t_.size()) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = t_[p_ + i];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    p_ += 4;
    return v;
  }

  // Expects a full code point, since string() has already combined or refused surrogates. 0xE9
  // falls in the second range and becomes the bytes C3 A9.
  static void append_utf8(std::string& s, std::uint32_t c) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence at p_, or 0.
  std::size_t utf8_length() const {
    // b() does not check bounds, so cont() has to accept an index beyond 0 before b() may read it.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t_[p_ + i]); };
    const auto cont = [&](std::size_t i) { return p_ + i < t_.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      // E0 with a second byte below A0 would be an overlong form, and ED with one above 9F would
      // encode a surrogate.
      if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F)) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      // F0 with a second byte below 90 is overlong too, and F4 with one above 8F lies past
      // U+10FFFF, the last code point.
      if ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F)) return 0;
      return 4;
    }
    return 0;
  }

  // At an opening quote; decodes into `out` when given.
  bool string(std::string* out) {
    ++p_;
    while (p_ < t_.size()) {
      const std::size_t run = p_;
      // Plain ASCII is gathered into a run and appended in one piece; the loop stops at any byte
      // that needs a decision.
      while (p_ < t_.size()) {
        const auto c = static_cast<unsigned char>(t_[p_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      if (out != nullptr) out->append(t_.substr(run, p_ - run));
      if (p_ >= t_.size()) return false;
      const auto c = static_cast<unsigned char>(t_[p_]);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = utf8_length();
        if (n == 0) return false;
        if (out != nullptr) out->append(t_.substr(p_, n));
        p_ += n;
        continue;
      }
      ++p_;  // a backslash
      if (p_ >= t_.size()) return false;
      const char e = t_[p_++];
      char plain = 0;
      switch (e) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          int code = hex4();
          if (code < 0) return false;
          // A low surrogate is valid only as the second half of a pair, which is read below.
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (p_ + 2 > t_.size() || t_[p_] != '\\' || t_[p_ + 1] != 'u') return false;
            p_ += 2;
            const int low = hex4();
            // This also catches the -1 that hex4() returns on failure.
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out != nullptr) append_utf8(*out, static_cast<std::uint32_t>(code));
          // Skips the append after the switch, where `plain` is still 0 and would add a NUL byte.
          continue;
        }
        default:
          return false;
      }
      if (out != nullptr) *out += plain;
    }
    return false;
  }

  std::string_view t_;
  const std::vector<Step>& path_;
  std::string& out_;
  std::size_t p_ = 0;
  bool found_ = false;
};

}  // namespace

// Read `out` only on Found: after a later duplicate of another type, or a syntax error, it can
// still hold text from an earlier match.
Outcome string_at(std::string_view text, const std::vector<Step>& path, std::string& out) {
  return Scanner(text, path, out).run();
}

}  // namespace fin_ai::json_scan
