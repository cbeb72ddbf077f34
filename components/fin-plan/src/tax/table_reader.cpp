// table_reader.cpp: the tax tables' strict reader. The parsed value loses where each value was
// and which keys an object repeated, so one walk over the text finds the repeats before the
// values are read, and another finds where a value ends when an error needs its place.
#include "table_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "fin_core/json_cursor.hpp"

namespace fin_plan::tax::table {

// The chain runs from the value up to the top, so the steps come out backwards and are turned
// round. The top level has no `up` and adds no step: its path is empty. Keys are copied because
// the views in the chain do not outlive the read.
Path path_of(const At& at) {
  Path out;
  for (const At* a = &at; a != nullptr && a->up != nullptr; a = a->up) {
    out.push_back(Step{std::string(a->key), a->index});
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The offset stays empty, which makes detail::located walk the text again to find the value by its
// path.
tl::unexpected<ReadError> fail(const At& at, std::string message) {
  return tl::unexpected(ReadError{std::move(message), path_of(at), {}});
}

namespace {

// How the reader names what it found instead of what it expected.
std::string found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return fmt::format("{} `{}`", v.is_number_float() ? "floating point" : "integer", v.dump());
    case Json::value_t::string:
      return fmt::format("string {}", v.dump());
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

}  // namespace

tl::unexpected<ReadError> wrong_type(const Json& v, const At& at, std::string_view expected) {
  return fail(at, fmt::format("invalid type: {}, expected {}", found(v), expected));
}

namespace {

// A whole number that fits in `lo`..`hi`; `what` names the range in the error.
Read<std::int64_t> whole(const Json& v, const At& at, std::int64_t lo, std::int64_t hi,
                         std::string_view what) {
  std::int64_t n = 0;
  // Unsigned values are tested first because the library's integer test accepts them too. The
  // comparison with `hi` comes before the cast, since a number above the signed range would turn
  // negative. `hi` itself must not be negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) {
      return fail(at, fmt::format("invalid value: integer `{}`, expected {}", u, what));
    }
    n = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
  } else {
    // A number written with a fraction or exponent, such as 5.0, ends here even when its value is
    // whole.
    return wrong_type(v, at, what);
  }
  if (n < lo || n > hi)
    return fail(at, fmt::format("invalid value: integer `{}`, expected {}", n, what));
  return n;
}

}  // namespace

Read<std::int64_t> cents(const Json& v, const At& at, const Context&) {
  return whole(v, at, std::numeric_limits<std::int64_t>::min(),
               std::numeric_limits<std::int64_t>::max(), "a whole number of cents");
}

Read<double> number(const Json& v, const At& at, const Context&) {
  // Whole numbers are accepted as well and converted to double.
  if (!v.is_number()) return wrong_type(v, at, "a number");
  return v.get<double>();
}

Read<bool> flag(const Json& v, const At& at, const Context&) {
  if (!v.is_boolean()) return wrong_type(v, at, "a boolean");
  return v.get<bool>();
}

Read<std::string> text(const Json& v, const At& at, const Context&) {
  if (!v.is_string()) return wrong_type(v, at, "a string");
  return v.get<std::string>();
}

Read<std::uint8_t> age(const Json& v, const At& at, const Context&) {
  auto n = whole(v, at, 0, 255, "an age from 0 to 255");
  if (!n) return tl::unexpected(std::move(n.error()));
  // The range check in whole makes this narrowing lossless.
  return static_cast<std::uint8_t>(*n);
}

Read<std::int32_t> year(const Json& v, const At& at, const Context&) {
  auto n = whole(v, at, std::numeric_limits<std::int32_t>::min(),
                 std::numeric_limits<std::int32_t>::max(), "a 32-bit whole number");
  if (!n) return tl::unexpected(std::move(n.error()));
  return static_cast<std::int32_t>(*n);
}

namespace {

Read<brackets::Bracket> bracket(const Json& v, const At& at, const Context& cx) {
  auto p = pair<std::int64_t, double>(v, at, cx, &cents, &number);
  if (!p) return tl::unexpected(std::move(p.error()));
  return brackets::Bracket{p->first, p->second};
}

Read<std::pair<std::int64_t, std::int64_t>> cents_pair(const Json& v, const At& at,
                                                       const Context& cx) {
  return pair<std::int64_t, std::int64_t>(v, at, cx, &cents, &cents);
}

Read<std::pair<std::int64_t, double>> share_pair(const Json& v, const At& at, const Context& cx) {
  return pair<std::int64_t, double>(v, at, cx, &cents, &number);
}

}  // namespace

Read<brackets::BracketTable> bracket_table(const Json& v, const At& at, const Context& cx) {
  auto list_read = list<brackets::Bracket>(v, at, cx, &bracket);
  if (!list_read) return tl::unexpected(std::move(list_read.error()));
  return brackets::BracketTable{std::move(*list_read)};
}

Read<std::vector<std::pair<std::int64_t, std::int64_t>>> cents_pairs(const Json& v, const At& at,
                                                                     const Context& cx) {
  return list<std::pair<std::int64_t, std::int64_t>>(v, at, cx, &cents_pair);
}

Read<std::vector<std::pair<std::int64_t, double>>> share_pairs(const Json& v, const At& at,
                                                               const Context& cx) {
  return list<std::pair<std::int64_t, double>>(v, at, cx, &share_pair);
}

Read<void> map(const Json& v, const At& at,
               const std::function<Read<void>(const std::string&, const Json&, const At&)>& each) {
  if (!v.is_object()) return wrong_type(v, at, "a map");
  for (auto it = v.begin(); it != v.end(); ++it) {
    // The position handed to `each` points at `at` and views the key, so it is good only during
    // the call; an error copies what it needs through path_of.
    auto done = each(it.key(), it.value(), at.child(std::string_view(it.key())));
    if (!done) return done;
  }
  return {};
}

Read<Fields> Fields::open(const Json& v, const At& at, const Context& cx,
                          std::span<const Key> keys) {
  if (v.is_object()) {
    // The parsed value shows no trace of a repeat, so the list from the earlier walk is consulted.
    // The path is built only when there is a repeat at all, which spares the usual case the cost.
    if (!cx.repeats.empty()) {
      const Path here = path_of(at);
      for (const Repeat& r : cx.repeats) {
        // Repeats are in text order, so the first match is the earliest one in this object. It
        // carries its own offset and needs no second walk.
        if (r.object == here) {
          return tl::unexpected(ReadError{fin_core::json::duplicate_field(r.key), here, r.offset});
        }
      }
    }
    return Fields(v, at, cx, keys);
  }
  if (!v.is_array()) return wrong_type(v, at, "a record (an object, or an array of its values)");
  // The array may stop early only where every value left out has a default.
  std::size_t least = 0;
  // The minimum length is the position of the last Required or Optional key. For Required,
  // Defaulted, Optional, Loose it is 3, so arrays of 3 or 4 values pass, and the defaulted second
  // value must be present because a later one is.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].need == Need::Required || keys[i].need == Need::Optional) least = i + 1;
  }
  // Too many values fail, whereas an object with unknown keys is accepted.
  if (v.size() < least || v.size() > keys.size()) {
    const std::string expected = least == keys.size() ? fmt::format("{}", least)
                                                      : fmt::format("{} to {}", least, keys.size());
    return fail(at, fmt::format("invalid length {}, expected {} elements", v.size(), expected));
  }
  return Fields(v, at, cx, keys);
}

const Json* Fields::find(std::string_view key) const {
  if (v_->is_object()) {
    const auto it = v_->find(key);
    return it == v_->end() ? nullptr : &*it;
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // In the array form a key's declared position is its index. An array that stopped early gives
    // null, just like a missing key in an object.
    if (keys_[i].name == key) return i < v_->size() ? &(*v_)[i] : nullptr;
  }
  return nullptr;
}

At Fields::child(std::string_view key) const {
  // The step must have the form that the walker records, a key for objects and a position for
  // arrays, or the error's place would not be found.
  if (v_->is_object()) return at_->child(key);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].name == key) return at_->child(i);
  }
  return at_->child(key);
}

std::string Fields::null_message(std::string_view key) {
  return fmt::format("invalid type for field `{}`: null", key);
}

namespace {

using fin_core::json::Cursor;

// Walks the text's events with the path of every value. Collects the repeated keys of the
// objects that are records, or, given a target, stops where the target value ends.
class Walker {
 public:
  // The SAX interface asks for this name.
  using string_t = Json::string_t;  // NOLINT(readability-identifier-naming)

  // `is_map` and `target` may each be null: parse passes only the first to collect repeats,
  // located only the second to find a place.
  Walker(const char* start, const char* const* furthest,
         const std::function<bool(const Path&)>* is_map, const Path* target)
      : start_(start), furthest_(furthest), is_map_(is_map), target_(target) {}

  std::vector<Repeat> repeats;
  // Stays empty when the walk ends without meeting the target path.
  std::optional<std::size_t> target_end;
  std::optional<std::string> syntax;

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  // The reader has looked one character past a number to find its end.
  bool number_integer(Json::number_integer_t) { return scalar(1); }
  bool number_unsigned(Json::number_unsigned_t) { return scalar(1); }
  bool number_float(Json::number_float_t, const string_t&) { return scalar(1); }
  bool string(string_t&) { return scalar(); }
  bool binary(Json::binary_t&) { return scalar(); }

  bool start_object(std::size_t) {
    // The step comes from the parent's frame, so it has to be added before this object's own frame
    // goes on top.
    enter();
    frames_.push_back(Frame{true, 0, {}, {}});
    return true;
  }
  bool key(string_t& k) {
    Frame& top = frames_.back();
    // No value has begun yet, so path_ is still the path of the object itself. Keys are recorded
    // only for records; a map's repeats pass unnoticed. A third appearance adds a second entry.
    if (is_map_ != nullptr && !(*is_map_)(path_) && !top.keys.insert(k).second) {
      repeats.push_back(Repeat{path_, k, offset()});
    }
    // Kept until the value starts, when enter turns it into a path step.
    top.pending = k;
    return true;
  }
  bool end_object() {
    // The object's frame goes first, so that leave compares the object's own path and then
    // advances the parent.
    frames_.pop_back();
    return leave();
  }
  bool start_array(std::size_t) {
    enter();
    frames_.push_back(Frame{false, 0, {}, {}});
    return true;
  }
  bool end_array() {
    frames_.pop_back();
    return leave();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string_view what = e.what();
    // The library starts its messages with a bracketed identifier; only the text after it is kept.
    if (const auto close = what.find("] ");
        !what.empty() && what.front() == '[' && close != std::string_view::npos) {
      what.remove_prefix(close + 2);
    }
    syntax = std::string(what);
    // Returning false ends the parse; the message is already stored.
    return false;
  }

 private:
  struct Frame {
    bool object;
    std::size_t next;
    std::string pending;
    std::set<std::string> keys;
  };

  std::size_t offset() const { return static_cast<std::size_t>(*furthest_ - start_); }

  // A value begins: its step joins the path.
  void enter() {
    // The top value has no parent frame and therefore an empty path, matching path_of.
    if (frames_.empty()) return;
    const Frame& top = frames_.back();
    path_.push_back(top.object ? Step{top.pending, 0} : Step{{}, top.next});
  }
  // A value ended `past` characters before the read position; false stops the walk once the
  // target is found.
  bool leave(std::size_t past = 0) {
    // The comparison must come before the step is removed, while path_ still names the value that
    // ended.
    if (target_ != nullptr && path_ == *target_) {
      // For the number in `12,` the read position is 3 and the end is 2. The minimum keeps the
      // unsigned subtraction from wrapping.
      target_end = offset() - std::min(past, offset());
      return false;
    }
    if (!frames_.empty()) {
      path_.pop_back();
      // Only arrays count positions; the next element then gets the next index.
      if (!frames_.back().object) ++frames_.back().next;
    }
    return true;
  }
  bool scalar(std::size_t past = 0) {
    enter();
    return leave(past);
  }

  const char* start_;
  const char* const* furthest_;
  const std::function<bool(const Path&)>* is_map_;
  const Path* target_;
  std::vector<Frame> frames_;
  Path path_;
};

// Walks `text` once with a walker made by `make` from the text's start and the read position;
// gives the walker, which holds what it found.
template <class Make>
Walker walk(std::string_view text, Make make) {
  // The walker keeps a pointer to this local variable, so after the return only its result fields
  // may be read.
  const char* furthest = text.data();
  Walker walker = make(text.data(), &furthest);
  Json::sax_parse(Cursor{text.data(), &furthest}, Cursor{text.data() + text.size(), &furthest},
                  &walker);
  return walker;
}

}  // namespace

void stop(std::string_view what, const std::string& error) {
  // The precision argument bounds the print, because a string view need not end in a null
  // character.
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(), error.c_str());
  std::abort();
}

namespace detail {

tl::expected<Parsed, std::string> parse(std::string_view text,
                                        const std::function<bool(const Path&)>& is_map) {
  Walker walker = walk(text, [&](const char* start, const char* const* furthest) {
    return Walker(start, furthest, &is_map, nullptr);
  });
  // A syntax error wins over any repeats found before it, and it returns without a place added
  // here, since the parser's own message is passed on.
  if (walker.syntax) return tl::unexpected(*walker.syntax);
  Parsed out;
  try {
    out.value = Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
  out.context.repeats = std::move(walker.repeats);
  return out;
}

std::string located(std::string_view text, const ReadError& error) {
  std::size_t end = 0;
  if (error.offset) {
    end = *error.offset;
  } else {
    const Walker walker = walk(text, [&](const char* start, const char* const* furthest) {
      return Walker(start, furthest, nullptr, &error.path);
    });
    // If the path is not met, the place falls back to the end of the text.
    end = walker.target_end.value_or(text.size());
  }
  end = std::min(end, text.size());
  const std::string_view before = text.substr(0, end);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto last_break = before.rfind('\n');
  const std::size_t column = last_break == std::string_view::npos ? end : end - last_break - 1;
  return fmt::format("{} at line {} column {}", error.message, line, column);
}

}  // namespace detail

}  // namespace fin_plan::tax::table
