// usage_report.cpp: counting, saving and sending the daily report.
#include "fin_service/usage_report.hpp"

#include <cstdint>

#include "fin_core/atomic_file.hpp"
#include "fin_core/day.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"

namespace fin_service::usage {

// A file that can't be read and text that from_text refuses end the same way, with a fresh state
// for today, so the caller gets no error.
State load_file(const std::filesystem::path& file, std::string_view today) {
  if (const auto text = fin_core::file_io::read_file(file, SIZE_MAX, "")) {
    if (auto state = from_text(*text)) return std::move(*state);
  }
  return fresh_state(today);
}

std::string Counter::today() const {
  return fin_core::day::format_day(std::chrono::floor<std::chrono::days>(clock_->now()));
}

// The caller holds mutex_ and start has set path_. The file is read on first use only, and the
// reference points into shared state, so it must not outlive the lock.
State& Counter::loaded() {
  if (!state_) state_ = load_file(*path_, today());
  return *state_;
}

void Counter::start(const std::filesystem::path& data_folder) {
  const std::lock_guard lock(mutex_);
  if (!path_) {
    path_ = data_folder / "usage.json";
    // Stored after path_ so that a thread whose acquire load sees true also sees the path; save
    // reads path_ without the lock on that ground.
    started_.store(true, std::memory_order_release);
  }
  loaded();
}

void Counter::count(std::string_view command) {
  const auto hit = command_feature(command);
  if (!hit) return;
  if (!started_.load(std::memory_order_acquire)) return;
  const std::string day = today();
  const std::lock_guard lock(mutex_);
  loaded().mark(hit->feature, hit->kind, day);
}

std::optional<State> Counter::state() {
  if (!started_.load(std::memory_order_acquire)) return std::nullopt;
  const std::lock_guard lock(mutex_);
  return loaded();
}

void Counter::save() {
  if (!started_.load(std::memory_order_acquire)) return;
  std::optional<State> copy;
  {
    const std::lock_guard lock(mutex_);
    // Copied under the lock and written after it, so counting doesn't wait for the disk.
    copy = state_;
  }
  if (!copy) return;
  static_cast<void>(fin_core::write_atomic(*path_, to_text(*copy)));
}

void Counter::send_if_due(fin_core::ports::HttpClient& client, const Report& report) {
  const std::string day = today();
  if (report.our_machine) return;
  if (!started_.load(std::memory_order_acquire)) return;
  {
    const std::lock_guard lock(mutex_);
    if (loaded().last_sent == day) return;
  }
  if (!terms_allow_reports(report.terms_version ? report.terms_version() : std::nullopt)) return;
  std::string body;
  {
    const std::lock_guard lock(mutex_);
    // The body is finished under the lock, and the request then runs without it for up to 20
    // seconds.
    body = fin_core::json::write(summary(loaded(), report.facts, day));
  }
  std::string_view base = report.service_base;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  fin_core::ports::HttpRequest post;
  post.method = fin_core::ports::HttpRequest::Method::Post;
  post.url = std::string(base) + "/v1/usage";
  post.headers = {{"content-type", "application/json"}};
  post.body = std::move(body);
  post.timeout = std::chrono::seconds(20);
  post.max_body = 64 * 1024;
  const auto answer = client.send(post);
  if (!answer) return;
  const long status = answer->status;
  // A 400 closes the day just as 204 does; after 503 or no answer last_sent stays, and a later
  // call tries again.
  if (!((status >= 200 && status <= 299) || status == 400)) return;
  {
    const std::lock_guard lock(mutex_);
    // Marks the day the body was made for, even if midnight passed during the request.
    loaded().sent(day);
  }
  save();
}

}  // namespace fin_service::usage
