// recap_notice.cpp: the notice service's requests and the recap thread.
#include "recap_notice.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "feedback.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/days.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_log/log.hpp"
#include "fin_service/feedback.hpp"
#include "services.hpp"

namespace marlow_desktop_lib::monday_notice {

namespace {

// Sends signed requests about the weekly recap e-mail to the notice service and keeps the stored
// setting in step with the answers. Both the settings path and the recap thread go through `post`,
// which turns a reply into either its status text or a sentence to show. The setting lives in the
// books, which are locked only for single reads and writes around a request. The thread repeats
// `send_if_due`, and a week is recorded only after the service has confirmed it.
constexpr std::string_view kTarget = "recap";
namespace day = fin_core::day;

}  // namespace

// `Service` holds references to the client and the key slot, so both must outlive the value
// returned here. The base address is kept as its own string.
Service system_service() {
  return Service{services::http_client(), feedback::install_key_slot(),
                 services::current().feedback_url, [] { return fin_app::today_local(); },
                 [] {
                   // The cast drops the fraction, so the stamp is in whole seconds since the
                   // epoch.
                   return std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                       .count();
                 }};
}

// The week is found by stepping back to Monday: on a Thursday three days are subtracted, on a
// Monday none. So requests made on different days of one week carry the same "week".
std::string body(std::string_view address, std::string_view action, day::Day local_today) {
  // A sorted map writes its members in name order.
  const std::map<std::string, std::string> members = {
      {"action", std::string(action)},
      {"app", "marlow"},
      {"email", std::string(address)},
      {"kind", "weekly-recap"},
      {"week",
       day::format_day(local_today - std::chrono::days(day::days_since_monday(local_today)))}};
  return fin_core::json::write(fin_core::json::Json(members));
}

tl::expected<std::string, std::string> post(const Service& service, std::string_view address,
                                            std::string_view action) {
  using fin_service::feedback::PostFailure;
  auto answer = fin_service::feedback::signed_post(
      service.client, service.slot, service.base, "/v1/notice",
      body(address, action, service.local_today()), service.now());
  // An error here means there is no HTTP answer to read; an answer with a refusing status is
  // handled further down.
  if (!answer) {
    if (answer.error().why == PostFailure::Why::NoAnswer)
      return tl::unexpected(std::string(
          "Couldn't reach the email service. Check your internet connection and try again."));
    return tl::unexpected(answer.error().text);
  }
  auto reply = fin_core::json::parse(answer->body);
  // A body that isn't a JSON object is replaced by an empty one, so the lookups below find nothing
  // instead of failing on the wrong type.
  const fin_core::json::Json read =
      reply && reply->is_object() ? *reply : fin_core::json::Json::object();
  const auto text_of = [&](const char* member) -> std::optional<std::string> {
    const auto it = read.find(member);
    // A member of another type counts as missing, because `get` would throw on it.
    if (it == read.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const long status = answer->status;
  // A success without a readable status is still a success, with empty text. Callers compare
  // against the exact words they need, so an empty text confirms nothing.
  if (status >= 200 && status <= 299) return text_of("status").value_or("");
  // For a 400 the service's own "error" sentence is shown when it sent one.
  if (status == 400)
    return tl::unexpected(text_of("error").value_or("The email service refused the request."));
  if (status == 429)
    return tl::unexpected(std::string("Too many requests for now. Please try again later."));
  return tl::unexpected(
      fmt::format("The email service answered {}. Please try again later.", status));
}

tl::expected<fin_app::recap::RecapNotice, std::string> recap_notice(Books& books) {
  return books.read([](const fin_app::App& app) { return fin_app::recap::recap_notice(app); })
      .map_error([](const auto& e) { return e.text(); });
}

// When turning on, the local change comes before the request and is undone if that fails. When
// turning off, the local change stands whatever the service answers.
tl::expected<fin_app::recap::RecapNotice, std::string> set_recap_notice(Books& books,
                                                                        const Service& service,
                                                                        bool on,
                                                                        std::string_view email) {
  using fin_app::recap::RecapNotice;
  if (on) {
    // The lock is a temporary that ends with this statement, so the books are free while the
    // request below waits on the network.
    auto stored = fin_app::recap::set_recap_notice(*books.lock(), true, email);
    if (!stored) return tl::unexpected(stored.error().text());
    auto status = post(service, stored->email, "subscribe");
    if (!status) {
      auto off = fin_app::recap::set_recap_notice(*books.lock(), false, email);
      // If undoing fails too, that error is returned instead of the request's, since the setting
      // may then still be on.
      if (!off) return tl::unexpected(off.error().text());
      return tl::unexpected(status.error());
    }
    // Any other status leaves the setting on without recording a confirmation.
    if (*status == "confirmed") {
      auto confirmed = fin_app::recap::recap_notice_confirmed(*books.lock());
      if (!confirmed) return tl::unexpected(confirmed.error().text());
    }
    return recap_notice(books);
  }
  MARLOW_ASSIGN_OR_RETURN(auto current, recap_notice(books));
  auto off = fin_app::recap::set_recap_notice(*books.lock(), false, current.email);
  if (!off) return tl::unexpected(off.error().text());
  // Without a stored address there is nobody to unsubscribe, so no request is made.
  if (!current.email.empty()) {
    if (auto stopped = post(service, current.email, "stop"); !stopped)
      fin_log::warn(kTarget, "could not tell the email service to stop: {}", stopped.error());
  }
  return recap_notice(books);
}

void send_if_due(Books& books, const Service& service) {
  auto due =
      books.read([](const fin_app::App& app) { return fin_app::recap::recap_notice_due(app); });
  if (!due || !*due) return;  // a store failure counts as nothing due
  // The first dereference opens the expected, the second the optional. The names refer into `due`,
  // which must stay alive until the week is recorded.
  const auto& [address, week] = **due;
  auto status = post(service, address, "send");
  if (!status) {
    fin_log::info(kTarget, "Monday notice not sent yet: {}", status.error());
    return;
  }
  // "already" counts as sent: it lets a week be recorded when an earlier send went through but its
  // note wasn't saved.
  if (*status != "sent" && *status != "already") return;
  if (auto recorded = fin_app::recap::recap_notice_sent(*books.lock(), week); !recorded)
    fin_log::warn(kTarget, "could not save the notice week: {}", recorded.error().text());
}

// With an instant pass, the passes start 120 s, 3720 s and 7320 s after the call. A pass's own
// running time is added, since the wait starts after it.
void run_loop(const Wait& wait, const std::function<void()>& pass) {
  if (!wait(std::chrono::seconds(120))) return;
  for (;;) {
    pass();
    if (!wait(std::chrono::seconds(3600))) return;
  }
}

void start(std::shared_ptr<Books> books) {
  if (!books) return;
  try {
    // The thread is detached and takes its own share of the books, so they stay alive while it
    // runs.
    std::thread([books = std::move(books)] {
      const Service service = system_service();
      run_loop(
          [](std::chrono::seconds time) {
            std::this_thread::sleep_for(time);
            return true;
          },
          [&] { send_if_due(*books, service); });
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace marlow_desktop_lib::monday_notice
