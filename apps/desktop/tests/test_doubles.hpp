// test_doubles.hpp: a notifier that records what it is handed, folder dialogs that answer from
// a script, and an environment variable set for a test's scope.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/ports/notifier.hpp"
#include "shell/dialogs.hpp"

namespace marlow_desktop_lib::testing {

// Notifications as the system was handed them.
class RecordingNotifier final : public fin_core::ports::Notifier {
 public:
  explicit RecordingNotifier(std::vector<std::pair<std::string, std::string>>& shown,
                             std::optional<std::string> failure = std::nullopt)
      : shown_(shown), failure_(std::move(failure)) {}
  tl::expected<void, std::string> show(std::string_view title, std::string_view body) override {
    if (failure_) return tl::unexpected(*failure_);
    shown_.emplace_back(title, body);
    return {};
  }

 private:
  std::vector<std::pair<std::string, std::string>>& shown_;
  std::optional<std::string> failure_;
};

// Folder dialogs that give the scripted answers in order, then cancel; each request is kept.
// Save dialogs likewise, from their own script; with none scripted there is no dialog.
class ScriptedDialogs final : public shell::Dialogs {
 public:
  using Answer = tl::expected<std::optional<std::string>, std::string>;
  struct Request {
    std::string title;
    std::optional<std::filesystem::path> start;
  };

  void script(Answer answer) {
    std::lock_guard guard(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::vector<Request> requests() {
    std::lock_guard guard(mutex_);
    return requests_;
  }

  void script_save(tl::expected<shell::SaveChoice, std::string> answer) {
    std::lock_guard guard(mutex_);
    saves_.push_back(std::move(answer));
  }
  std::vector<shell::SaveAsk> save_requests() {
    std::lock_guard guard(mutex_);
    return save_requests_;
  }

  tl::expected<shell::SaveChoice, std::string> choose_save(const shell::SaveAsk& ask) override {
    std::lock_guard guard(mutex_);
    save_requests_.push_back(ask);
    if (saves_.empty()) return shell::SaveChoice{shell::SaveChoice::Kind::NoDialog, {}};
    auto next = std::move(saves_.front());
    saves_.pop_front();
    return next;
  }

  Answer choose_folder(std::string_view title,
                       const std::optional<std::filesystem::path>& start) override {
    std::lock_guard guard(mutex_);
    requests_.push_back({std::string(title), start});
    if (answers_.empty()) return std::nullopt;
    Answer next = std::move(answers_.front());
    answers_.pop_front();
    return next;
  }

 private:
  std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Request> requests_;
  std::deque<tl::expected<shell::SaveChoice, std::string>> saves_;
  std::vector<shell::SaveAsk> save_requests_;
};

// Sets an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace marlow_desktop_lib::testing
