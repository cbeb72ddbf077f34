// fin_app/chat.hpp: the reader of what-if requests. The rule-based one holds no data and is
// what a new application starts with.
#pragma once

namespace fin_app::chat {

class Interpreter {
 public:
  virtual ~Interpreter() = default;
};

class RuleInterpreter final : public Interpreter {};

}  // namespace fin_app::chat
