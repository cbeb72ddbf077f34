// scripted_completer.hpp: a completer for tests that answers from a script per task and keeps
// every prompt it was given, so tests pin what reached the model and what came back.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_app/ai/model.hpp"

namespace fin_app::testing {

class ScriptedCompleter final : public model::Completer {
 public:
  struct Call {
    std::string task;
    std::string prompt;
  };

  // The reply to every call of `task`; a text starting with "!" is a failure with the rest.
  void answer(std::string task, std::string reply) {
    std::lock_guard lock(mutex_);
    replies_[std::move(task)] = std::move(reply);
  }

  tl::expected<std::string, std::string> complete(std::string_view input) override {
    return complete_task("whatif", input);
  }
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::string(task_id), std::string(input)});
    const auto it = replies_.find(std::string(task_id));
    if (it == replies_.end())
      return tl::unexpected("no reply scripted for " + std::string(task_id));
    if (!it->second.empty() && it->second.front() == '!')
      return tl::unexpected(it->second.substr(1));
    return it->second;
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::vector<Call> calls_;
};

}  // namespace fin_app::testing
