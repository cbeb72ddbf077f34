// fin_core/json_cursor.hpp: a text as the JSON reader's input that remembers the furthest
// character read, for readers that must say where in a text a value or fault sits (the reader's
// events carry no positions).
#pragma once
#include <cstddef>
#include <iterator>

namespace fin_core::json {

struct Cursor {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char** furthest = nullptr;  // shared by the begin and end cursors of one walk

  reference operator*() const { return *at; }
  Cursor& operator++() {
    if (*furthest < ++at) *furthest = at;
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Cursor& other) const { return at == other.at; }
};

}  // namespace fin_core::json
