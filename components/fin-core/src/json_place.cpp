// json_place.cpp: where values and repeated keys sit in a JSON text. The reader's events carry no
// positions, so the text is walked again through an iterator that remembers how far the reader
// has read; this runs only when a message needs a place, never on the way to a good value.
#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/json_cursor.hpp"

namespace fin_core::json {

namespace {

// Follows the path of every value; stops at the first repeated key, or where `target` ends.
class Walker {
 public:
  Walker(std::string_view text, const char* const* furthest, const Path* target)
      : text_(text), furthest_(furthest), target_(target) {}

  std::optional<std::size_t> end;  // where the target ends, or the repeated key
  std::string repeated;

  bool null() { return scalar(false); }
  bool boolean(bool) { return scalar(false); }
  bool number_integer(Json::number_integer_t) { return scalar(true); }
  bool number_unsigned(Json::number_unsigned_t) { return scalar(true); }
  bool number_float(Json::number_float_t, const std::string&) { return scalar(true); }
  bool string(std::string&) { return scalar(false); }
  bool binary(Json::binary_t&) { return scalar(false); }
  bool start_object(std::size_t) {
    enter();
    frames_.push_back(Frame{true, 0, {}});
    return true;
  }
  bool key(std::string& k) {
    Frame& top = frames_.back();
    if (target_ == nullptr && !top.keys.insert(k).second) {
      repeated = k;
      end = read();
      return false;
    }
    pending_ = k;
    return true;
  }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) {
    enter();
    frames_.push_back(Frame{false, 0, {}});
    return true;
  }
  bool end_array() { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  struct Frame {
    bool object;
    std::size_t next;
    std::set<std::string> keys;
  };

  std::size_t read() const { return static_cast<std::size_t>(*furthest_ - text_.data()); }

  void enter() {
    if (frames_.empty()) return;
    Frame& top = frames_.back();
    if (top.object) {
      path_.emplace_back(std::move(pending_));
    } else {
      path_.emplace_back(top.next++);
    }
  }
  // A value ended at `at`; false stops the walk at the target.
  bool ended(std::size_t at) {
    if (target_ != nullptr && path_ == *target_) {
      end = at;
      return false;
    }
    if (!path_.empty()) path_.pop_back();
    return true;
  }
  bool leave() {
    frames_.pop_back();
    return ended(read());
  }
  // The reader looks one character past a number to find its end, unless the text ends there.
  bool scalar(bool number) {
    enter();
    std::size_t at = read();
    if (number && at > 0 && at <= text_.size()) {
      const char last = text_[at - 1];
      const bool in_number = (last >= '0' && last <= '9') || last == '.' || last == 'e' ||
                             last == 'E' || last == '+' || last == '-';
      if (!in_number) --at;
    }
    return ended(at);
  }

  std::string_view text_;
  const char* const* furthest_;
  const Path* target_;
  std::vector<Frame> frames_;
  Path path_;
  std::string pending_;
};

Walker walk(std::string_view text, const Path* target) {
  const char* furthest = text.data();
  Walker walker(text, &furthest, target);
  try {
    Json::sax_parse(Cursor{text.data(), &furthest}, Cursor{text.data() + text.size(), &furthest},
                    &walker);
  } catch (const std::exception&) {
    // The first reading already reported what is wrong with the text.
  }
  return walker;
}

std::string at_offset(std::string_view text, std::size_t offset, std::string_view message) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto last_break = before.rfind('\n');
  const std::size_t column =
      last_break == std::string_view::npos ? before.size() : before.size() - last_break - 1;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace

tl::expected<Json, std::string> parse_located(std::string_view text) {
  auto value = parse(text);
  if (value) return value;
  const Walker walker = walk(text, nullptr);
  if (!walker.end) return value;
  return tl::unexpected(at_offset(text, *walker.end, duplicate_field(walker.repeated)));
}

std::string located(std::string_view text, const Path& path, std::string_view message) {
  const Walker walker = walk(text, &path);
  return at_offset(text, walker.end.value_or(text.size()), message);
}

}  // namespace fin_core::json
