// bench_served.hpp: the desktop's books served over HTTP on the loopback address, as the page
// reaches them: the shell's server, the dispatcher and the books, with a client per caller.
#pragma once
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "books.hpp"
#include "fin_core/day.hpp"
#include "lib.hpp"
#include "shell/access.hpp"
#include "shell/events.hpp"
#include "shell/main_loop.hpp"
#include "shell/server.hpp"
#include "shell/shell.hpp"

namespace bench_served {

struct Served {
  marlow_desktop_lib::shell::Shell app{std::make_unique<marlow_desktop_lib::shell::HeadlessLoop>(),
                                       {}};
  marlow_desktop_lib::shell::EventHub hub;
  std::unique_ptr<marlow_desktop_lib::shell::HttpServer> server;
  httplib::Headers bearer;
  std::string error;  // why serving failed; empty while it runs

  // Serves `books`.
  explicit Served(std::shared_ptr<marlow_desktop_lib::Books> books) {
    using namespace marlow_desktop_lib;
    app.state().manage(std::move(books));
    auto token = shell::make_token();
    if (!token) {
      error = token.error();
      return;
    }
    bearer = {{"Authorization", "Bearer " + *token}};
    server = std::make_unique<shell::HttpServer>(std::span<const shell::Asset>(),
                                                 command_handler(app), hub, *token);
    if (auto up = server->start(); !up) error = up.error();
  }
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;
  ~Served() {
    if (server) server->stop();
  }

  // A client of its own connection.
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    c->set_read_timeout(std::chrono::minutes(10));
    c->set_write_timeout(std::chrono::minutes(10));
    return c;
  }

  // The answer's text when `command` did not answer {"ok":true,...}, else empty.
  std::string failure(httplib::Client& c, std::string_view command, const std::string& body) const {
    auto answer = c.Post("/ipc/" + std::string(command), bearer, body, "application/json");
    if (!answer) return "no answer: " + httplib::to_string(answer.error());
    if (answer->status != 200 || answer->body.rfind(R"({"ok":true)", 0) != 0)
      return answer->body.substr(0, 300);
    return {};
  }
};

// A read command the page asks, with its arguments.
struct Read {
  std::string_view command;
  std::string body;
};

// The page's everyday reads over the year 2026 (the line list, the totals, the budgets, the
// overview's widgets, the reports, the plan's household and the household's sharing status), each
// as the page sends it.
inline std::vector<Read> everyday_reads() {
  return {
      {"accounts", "{}"},
      {"transactions", R"({"from":"2026-01-01","to":"2026-12-31","onlyUncategorized":false})"},
      {"cash_flow", R"({"from":"2021-01-01","to":"2026-12-31","grain":"month","side":"all"})"},
      {"categories", R"({"day":"2026-12-15","grain":"month","income":false,"side":"all"})"},
      {"balance_sheet", "{}"},
      {"budget_status", R"({"day":"2026-12-15","grain":"month","side":"all"})"},
      {"category_list", "{}"},
      {"spending_pace", R"({"today":"2026-12-15"})"},
      {"weekly_recap", "{}"},
      {"net_worth_history", R"({"months":12})"},
      {"month_close_check", R"({"month":"2026-12"})"},
      {"smart_rules", "{}"},
      {"saved_views", "{}"},
      {"household", "{}"},
      {"household_status", "{}"},
  };
}

// A CSV statement of `lines` lines over 2024 and 2025, payees distinct per line and per `seed`.
inline std::string statement(int lines, unsigned seed) {
  std::mt19937_64 rng(seed);
  const auto first = *fin_core::day::parse_day("2024-01-01");
  std::string csv = "Date,Description,Amount\n";
  for (int i = 0; i < lines; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 731));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP{} {} {},-{}.{:02}\n", fin_core::day::format_day(day), rng() % 300,
                       seed, i, cents / 100, cents % 100);
  }
  return csv;
}

// The `import_file` command's arguments for `csv` into the account named `account`: the file as
// its list of bytes, as the page sends it.
inline std::string import_body(const std::string& csv, std::string_view account = "Checking") {
  std::string body = fmt::format(
      R"({{"name":"statement.csv","account":"{}","kind":"checking","bytes":[)", account);
  body.reserve(csv.size() * 4 + 100);
  for (std::size_t i = 0; i < csv.size(); ++i) {
    if (i > 0) body += ',';
    body += std::to_string(static_cast<unsigned char>(csv[i]));
  }
  body += "]}";
  return body;
}

// The value at quantile `q` of sorted figures; 0 for none.
inline double at(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

// Clients asking reads in turn, each on its own connection, and what they waited: every answer's
// wait and each command's, sorted once they are joined, and the failures.
class Clients {
 public:
  // Starts `count` clients over `reads`, the n-th from the n-th read, asking until `stop()`.
  template <class Stop>
  void start(const Served& s, const std::vector<Read>& reads, int count, Stop stop) {
    for (int c = 0; c < count; ++c) {
      threads_.emplace_back([this, &s, &reads, c, stop] {
        auto client = s.client();
        std::vector<std::pair<std::size_t, double>> mine;
        std::size_t bad = 0;
        for (auto n = static_cast<std::size_t>(c); !stop(); ++n) {
          const auto& read = reads[n % reads.size()];
          const auto started = std::chrono::steady_clock::now();
          const auto failure = s.failure(*client, read.command, read.body);
          mine.emplace_back(n % reads.size(), std::chrono::duration<double, std::milli>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count());
          if (!failure.empty() && bad++ == 0)
            std::fprintf(stderr, "%s failed: %s\n", std::string(read.command).c_str(),
                         failure.c_str());
        }
        std::lock_guard guard(mutex_);
        for (const auto& [which, ms] : mine) {
          waits.push_back(ms);
          by_command[reads[which].command].push_back(ms);
        }
        failed += bad;
      });
    }
  }
  // Waits for every client, then sorts the waits.
  void join() {
    for (auto& t : threads_) t.join();
    threads_.clear();
    std::sort(waits.begin(), waits.end());
    for (auto& [command, figures] : by_command) std::sort(figures.begin(), figures.end());
  }
  // Each command's median, p99 and longest, a line each.
  void print_by_command() const {
    for (const auto& [command, figures] : by_command)
      std::printf("  %-18s %6zu answers, median %5.0f ms, p99 %5.0f ms, longest %5.0f ms\n",
                  std::string(command).c_str(), figures.size(), at(figures, 0.5), at(figures, 0.99),
                  figures.empty() ? 0 : figures.back());
  }

  std::vector<double> waits;
  std::map<std::string_view, std::vector<double>> by_command;
  std::size_t failed = 0;

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace bench_served
