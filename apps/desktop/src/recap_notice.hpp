// recap_notice.hpp: the Monday e-mail's desktop side: asking the maker's e-mail notice service to
// subscribe, stop or send, and the hourly thread that sends the week's notice.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_app/reports/recap.hpp"
#include "fin_core/day.hpp"
#include "fin_core/ports/http.hpp"
#include "fin_core/ports/key_store.hpp"
#include "lib.hpp"

namespace marlow_desktop_lib::monday_notice {

// What a request needs: the client, the install key, the service's base address, the computer's
// local today (the body's week) and the time stamp.
struct Service {
  fin_core::ports::HttpClient& client;
  fin_core::ports::KeyStore& slot;
  std::string base;
  std::function<fin_core::day::Day()> local_today;
  std::function<std::int64_t()> now;
};

// The service of this process: the set-up's feedback service and install key.
Service system_service();

// The request body, members in name order; "week" is the Monday of `local_today`'s week.
std::string body(std::string_view address, std::string_view action, fin_core::day::Day local_today);

// One signed request ("subscribe", "stop" or "send"): the answer's "status" text (empty when
// none), or the sentence to show.
[[nodiscard]] tl::expected<std::string, std::string> post(const Service& service,
                                                          std::string_view address,
                                                          std::string_view action);

[[nodiscard]] tl::expected<fin_app::recap::RecapNotice, std::string> recap_notice(Books& books);
// Turning on stores the address first and turns it off again when the service can't be told;
// turning off tells the service to stop, and a failure there is only logged. The books' lock is
// never held during a request.
[[nodiscard]] tl::expected<fin_app::recap::RecapNotice, std::string> set_recap_notice(
    Books& books, const Service& service, bool on, std::string_view email);

// Sends the week's notice when one is due and records it when the service sent it.
void send_if_due(Books& books, const Service& service);

// Waits the given time; false ends the loop (tests stop it so).
using Wait = std::function<bool(std::chrono::seconds)>;
// Waits 120 s, then runs `pass` and waits an hour, for as long as `wait` allows.
void run_loop(const Wait& wait, const std::function<void()>& pass);

// Starts the recap thread over the books.
void start(std::shared_ptr<Books> books);

}  // namespace marlow_desktop_lib::monday_notice
