// fin_core/text_source.hpp: a text handed over a piece at a time, so that a reader of it never
// needs the whole text in one place (a partner's file unpacks to a gibibyte).
#pragma once
#include <string_view>

namespace fin_core {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // The next piece of the text; empty once all of it was given. What it views stays valid until
  // the next call.
  virtual std::string_view next() = 0;
};

// A text already in memory, given as one piece.
class WholeText final : public TextSource {
 public:
  explicit WholeText(std::string_view text) : text_(text) {}
  std::string_view next() override {
    const std::string_view piece = text_;
    text_ = {};
    return piece;
  }

 private:
  std::string_view text_;
};

}  // namespace fin_core
