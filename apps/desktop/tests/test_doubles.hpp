// test_doubles.hpp: a notifier that records what it is handed, and an environment variable
// set for a test's scope.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/ports/notifier.hpp"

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
