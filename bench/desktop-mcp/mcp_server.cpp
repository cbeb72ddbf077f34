// The assistant server end to end: `marlow --mcp` as a child over a store of 1,000,000 lines,
// one request line written to its standard input and its answer line read back. The store is
// filled once per run and laid out as the desktop program keeps it (data folder, key in the
// secrets file), with assistant access on.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench_lines.hpp"
#include "bench_store.hpp"
#include "build_info.hpp"
#include "fin_core/day.hpp"
#include "fin_core/result.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"
#include "secret_backend.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::day::Day;

// MARLOW_BENCH_LINES sets a smaller store for a quick run.
using bench_lines::line_count;
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
constexpr int kDays = 3652;  // ten years
constexpr int kPayees = 400;
constexpr int kCategories = 40;

// Lines over ten years, all in one account; every eighth payee is a coffee shop, so a search
// word keeps about one line in eight.
tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
  MARLOW_TRY(bench_lines::grow_cache(db));
  MARLOW_ASSIGN_OR_RETURN(auto writer, bench_lines::Writer::begin(db));
  MARLOW_TRY(writer.account(1, "Main"));
  for (int c = 1; c <= kCategories; ++c)
    MARLOW_TRY(writer.category(c, "Category " + std::to_string(c)));
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> payee(0, kPayees - 1);
  std::uniform_int_distribution<std::int64_t> cents(100, 40000);
  const int lines = line_count();
  for (int i = 0; i < lines; ++i) {
    const Day day = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / lines);
    const int p = payee(rng);
    std::string name =
        p % 8 == 0 ? fmt::format("Coffee House {}", p) : fmt::format("Merchant {} store", p);
    MARLOW_TRY(writer.line({1, day, -cents(rng), std::move(name), p % kCategories + 1,
                            "bench|" + std::to_string(i), fmt::format("d:mcp{}", i)}));
  }
  MARLOW_TRY(db.set_setting("mcp_enabled", "on"));
  return writer.commit();
}

// The server as a child with pipes both ways, under a HOME that holds the store.
class Server {
 public:
  Server() {
    if (!store.error.empty()) {
      error = store.error;
      return;
    }
    store.db.reset();
    const fs::path home = store.dir / "home";
    const fs::path data =
        home / ".local/share" / std::string(marlow_desktop_lib::build::bundle_identifier);
    const fs::path config =
        home / ".config" / std::string(marlow_desktop_lib::build::bundle_identifier);
    std::error_code ec;
    fs::create_directories(data, ec);
    for (const char* file : {"marlow.db", "marlow.db-wal", "marlow.db-shm"}) {
      if (fs::exists(store.dir / file)) fs::rename(store.dir / file, data / file, ec);
    }
    auto secrets = marlow_desktop_lib::keychain::secret_file(config);
    if (auto kept = secrets->set(marlow_desktop_lib::build::keychain_service, "database-key",
                                 bench_store::kKey);
        !kept) {
      error = kept.error();
      return;
    }
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
      error = "no pipes";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string home_var = "HOME=" + home.string();
    char* envp[] = {const_cast<char*>(home_var.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                    nullptr};
    char* argv[] = {const_cast<char*>(MARLOW_BINARY), const_cast<char*>("--mcp"), nullptr};
    if (::posix_spawn(&pid_, MARLOW_BINARY, &actions, nullptr, argv, envp) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (pid_ < 0) error = "the server did not start";
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~Server() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    if (from_ >= 0) ::close(from_);
  }

  // Writes one request line and reads its answer line; none when the child stopped answering.
  std::optional<std::string> ask(const std::string& line) {
    const std::string text = line + "\n";
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
      if (n <= 0) return std::nullopt;
      done += static_cast<std::size_t>(n);
    }
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string answer = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return answer;
      }
      char chunk[65536];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bench_store::Store store{"desktop-mcp-bench-", &fill};
  std::string error;

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
};

Server& server() {
  static Server s;
  return s;
}

void request(benchmark::State& state, const std::string& line) {
  Server& s = server();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto answer = s.ask(line);
    if (!answer || answer->find("\"isError\":true") != std::string::npos ||
        answer->find("\"error\":") == 1) {
      state.SkipWithError(answer ? answer->c_str() : "no answer");
      return;
    }
    bytes = answer->size();
  }
  state.counters["lines"] = line_count();
  state.counters["answerBytes"] = static_cast<double>(bytes);
  state.counters["fillSeconds"] = s.store.fill_seconds;
}

// The newest 500 lines of the last year searched for one word, 200 shown.
void BM_TransactionsSearched(benchmark::State& state) {
  request(state,
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"transactions",)"
          R"("arguments":{"from":"2026-01-01","to":"2026-12-31","search":"coffee","limit":200}}})");
}
void BM_Ask(benchmark::State& state) {
  request(state, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"ask",)"
                 R"("arguments":{"question":"how much did we spend on groceries last month?"}}})");
}
void BM_ToolsList(benchmark::State& state) {
  request(state, R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})");
}

BENCHMARK(BM_TransactionsSearched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsList)->Unit(benchmark::kMicrosecond);

}  // namespace
