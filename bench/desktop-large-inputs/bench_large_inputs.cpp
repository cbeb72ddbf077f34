// Very large files sent to the running program as the page sends them, over its loopback
// address, with the peak memory each takes beside the size of what was sent (the goal for each:
// under three times it):
//   - a 100 MB CSV statement sent raw to `import_file` (past the statement cap, so refused),
//     and one at the cap of lines, 499,999 lines (18.6 MB), into empty books;
//   - a 20 MB portable backup sent raw to `restore_backup`, into empty books (the backup is
//     written by the program's own code from books of that many lines), and the same with its
//     lines in no order, as a file the program did not write may have them;
//   - a 100 MB JSON list of bytes sent to `import_file` (a statement of about 33 MB, refused),
//     and the list of the statement at the cap (about 60 MB).
// Each runs in a program of its own (`marlow`, headless, under a temporary HOME), started afresh.
// The peak is the program's resident size at its highest from the moment the request is sent to
// its answer, less what it held just before; the request's body, the store's page caches and
// every thread's allocations are part of it. The program is then stopped as the window's closing
// stops it, and the stop's own peak (as last seen) and time are printed beside.
// Then ten statements go into one program in turn, with its resident size after each answer: what
// large work leaves held; and the program is stopped and started again, with the time of its
// first `accounts`, which reads the sums the stop kept rather than adding up every line.
// MARLOW_BENCH_SCALE (a fraction, 1 by default) makes every input smaller for a quick look; the
// output names the sizes used. MARLOW_BENCH_PROGRAM names another build of the program to measure
// (an earlier one, for figures before and after a change).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench_store.hpp"
#include "fin_app/app.hpp"
#include "fin_app/backups/backup.hpp"
#include "fin_app/import/import.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const auto kToday = *fin_core::day::parse_day("2026-03-01");
constexpr double kMB = 1'000'000.0;

double scale() {
  const char* text = std::getenv("MARLOW_BENCH_SCALE");
  const double v = text ? std::atof(text) : 0;
  return v > 0 && v <= 1 ? v : 1;
}

double seconds_since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A memory figure of the process's status ("VmRSS:", or "VmHWM:", the peak since the last
// reset), in bytes; none once the process is gone.
std::optional<double> status_bytes(pid_t pid, std::string_view field) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) * 1024;
  }
  return std::nullopt;
}

// What `encodeURIComponent` leaves of a text: letters, digits and -_.!~*'() as they are.
std::string uri_component(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos)
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// The program, headless, under a HOME of its own (its first start makes the books and their
// key), answering over its loopback address.
class Program {
 public:
  // Starts the program on `home`, made when missing.
  explicit Program(const fs::path& home) {
    std::error_code ec;
    fs::create_directories(home / "run", ec);
    ::chmod((home / "run").c_str(), 0700);
    int out[2];
    if (::pipe(out) != 0) {
      error = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string home_var = "HOME=" + home.string();
    const std::string run_var = "XDG_RUNTIME_DIR=" + (home / "run").string();
    std::vector<std::string> env = {home_var, run_var, "PATH=/usr/bin:/bin"};
    // The allocator's own settings reach the program, to tell its retention from what is held.
    if (const char* arenas = std::getenv("MALLOC_ARENA_MAX"))
      env.push_back(std::string("MALLOC_ARENA_MAX=") + arenas);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* other = std::getenv("MARLOW_BENCH_PROGRAM");
    const std::string binary = other != nullptr && *other != '\0' ? other : MARLOW_BINARY;
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    from_ = out[0];
    if (pid_ < 0) {
      error = "the program did not start";
      return;
    }
    const std::regex ready(R"(Marlow is ready at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))");
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::smatch found;
    while (!std::regex_search(said, found, ready)) {
      pollfd wait{from_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&wait, 1, 1000) < 0) break;
      if ((wait.revents & (POLLIN | POLLHUP)) == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) break;
      said.append(chunk, static_cast<std::size_t>(n));
    }
    if (found.empty()) {
      error = "the program did not say it was ready";
      return;
    }
    port_ = std::stoi(found[1]);
    bearer_ = {{"Authorization", "Bearer " + found[2].str()}};
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }

  std::string error;  // why the program is not answering; empty while it is

  double resident() const { return status_bytes(pid_, "VmRSS:").value_or(0); }
  double peak() const { return status_bytes(pid_, "VmHWM:").value_or(0); }
  // The next peak counts from the resident size now.
  void reset_peak() const { std::ofstream(fmt::format("/proc/{}/clear_refs", pid_)) << "5"; }

  // The answer's first 200 characters; "! " and the reason when there is none.
  std::string post(const std::string& command, const std::string& body,
                   const char* type = "application/json", const std::string& args = "") const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30min);
    client.set_write_timeout(30min);
    httplib::Headers headers = bearer_;
    if (!args.empty()) headers.emplace("Marlow-Args", uri_component(args));
    auto answer = client.Post("/ipc/" + command, headers, body, type);
    if (!answer) return "! no answer: " + httplib::to_string(answer.error());
    const std::string& text = answer->body;
    if (text.rfind(R"({"ok":true)", 0) != 0) return "! " + text.substr(0, 200);
    return text.substr(0, 200);
  }
  // A file as the page sends it: its bytes as the body, the other arguments in a header.
  std::string post_file(const std::string& command, const std::string& file,
                        const std::string& args) const {
    return post(command, file, "application/octet-stream", args);
  }

  // Stops the program as a quit signal does; its peak while stopping (from the resident size as
  // it was asked, as last seen before it ended) and whether it ended with status 0.
  std::pair<double, bool> stop() {
    reset_peak();
    const double before = resident();
    double highest = before;
    ::kill(pid_, SIGTERM);
    int status = -1;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (const auto now = status_bytes(pid_, "VmHWM:")) highest = std::max(highest, *now);
      std::this_thread::sleep_for(2ms);
    }
    pid_ = -1;
    return {highest - before, WIFEXITED(status) && WEXITSTATUS(status) == 0};
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  int port_ = 0;
  httplib::Headers bearer_;
};

// A temporary folder, removed with everything in it at the end.
struct TempHome {
  fs::path path;
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "large-inputs-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// A CSV statement of `lines` lines, or fewer where it reaches `bytes` bytes first: two years of
// card lines, payees of a few hundred shops with a line number each (from `number`, so that
// statements differ), about 37 bytes a line.
std::string statement(std::size_t bytes, std::size_t lines, std::uint64_t seed = 5,
                      std::size_t number = 0) {
  std::mt19937_64 rng(seed);
  const auto first = *fin_core::day::parse_day("2024-01-01");
  std::string csv = "Date,Description,Amount\n";
  csv.reserve((lines < bytes / 40 ? lines * 40 : bytes) + 100);
  for (std::size_t i = 0; i < lines && csv.size() < bytes; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 731));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP {} NO {},-{}.{:02}\n", fin_core::day::format_day(day), rng() % 300,
                       number + i, cents / 100, cents % 100);
  }
  return csv;
}
constexpr std::size_t kAnyLines = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kAnyBytes = std::numeric_limits<std::size_t>::max();

// The JSON arguments of `import_file` with the file as a list of its bytes.
std::string byte_list_body(const std::string& file) {
  std::string body = R"({"name":"statement.csv","account":"Checking","kind":"checking","bytes":[)";
  body.reserve(file.size() * 4 + 100);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i > 0) body += ',';
    body += std::to_string(static_cast<unsigned char>(file[i]));
  }
  return body + "]}";
}

// A portable backup of at least `bytes` bytes, written by the program's code from books it filled.
std::string backup(std::size_t bytes) {
  bench_store::Store source("large-inputs-backup-");
  fin_app::App books(std::move(*source.db), std::make_shared<fin_core::FixedClock>(kToday));
  // About 180 bytes of backup a line, as the writer sets them out.
  const std::size_t lines = bytes / 180 + 1;
  std::mt19937_64 rng(9);
  const auto first = *fin_core::day::parse_day("2018-01-01");
  std::string csv = "Date,Description,Memo,Amount\n";
  for (std::size_t i = 0; i < lines; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 2900));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP {} MARKET {},ref {},-{}.{:02}\n", fin_core::day::format_day(day),
                       rng() % 300, i, i, cents / 100, cents % 100);
  }
  if (auto r = fin_app::statement_import::import_statement(books, csv, "Checking", "checking");
      !r) {
    std::fprintf(stderr, "filling the backup failed: %s\n", r.error().text().c_str());
    return {};
  }
  auto text = fin_app::backup::backup_json(books);
  return text ? std::move(*text) : std::string();
}

struct Figure {
  std::string what;
  double input_mb = 0;
  double start_mb = 0;
  double peak_mb = 0;
  double seconds = 0;
  std::string answer;
  double stop_peak_mb = 0;
  double stop_seconds = 0;
};
std::vector<Figure> figures;
std::vector<std::string> notes;

// What a request sends: the command, the body, and for a file sent raw, its other arguments.
struct Request {
  std::string command;
  std::string body;
  std::optional<std::string> args;  // a file sent raw
  std::size_t input = 0;            // the size of what the page holds: the file, or the list
};

template <class Make>
void measure(benchmark::State& state, const char* what, Make make) {
  for (auto _ : state) {
    state.PauseTiming();
    TempHome home;
    auto program = std::make_unique<Program>(home.path);
    if (!program->error.empty()) {
      state.SkipWithError(program->error.c_str());
      return;
    }
    const Request request = make();
    // Settled after its start: the page's first read has made its reader.
    (void)program->post("accounts", "{}");
    state.ResumeTiming();
    const double start = program->resident();
    program->reset_peak();
    auto started = std::chrono::steady_clock::now();
    const std::string answer =
        request.args ? program->post_file(request.command, request.body, *request.args)
                     : program->post(request.command, request.body);
    const double seconds = seconds_since(started);
    const double peak = program->peak() - start;
    state.PauseTiming();
    started = std::chrono::steady_clock::now();
    const auto [stop_peak, stopped] = program->stop();
    const double stop_seconds = seconds_since(started);
    if (!stopped) notes.push_back(fmt::format("{}: the stop did not end with status 0", what));
    state.ResumeTiming();
    const double input = static_cast<double>(request.input);
    state.counters["input_MB"] = input / kMB;
    state.counters["peak_MB"] = peak / kMB;
    state.counters["times_input"] = peak / input;
    figures.push_back(Figure{what, input / kMB, start / kMB, peak / kMB, seconds, answer,
                             std::max(0.0, stop_peak) / kMB, stop_seconds});
  }
}

constexpr std::string_view kImportArgs =
    R"({"name":"statement.csv","account":"Checking","kind":"checking"})";
constexpr std::size_t kCapLines = 499'999;

void statement_raw(benchmark::State& state, std::size_t bytes, std::size_t lines) {
  measure(state, "statement sent raw to import_file", [bytes, lines] {
    std::string csv = statement(bytes, lines);
    const std::size_t size = csv.size();
    return Request{"import_file", std::move(csv), std::string(kImportArgs), size};
  });
}
void BM_StatementRaw100MB(benchmark::State& state) {
  statement_raw(state, static_cast<std::size_t>(100 * kMB * scale()), kAnyLines);
}
// Under the cap of lines too: 499,999 lines, about 18.6 MB.
void BM_StatementRawAtTheCap(benchmark::State& state) {
  statement_raw(state, kAnyBytes, static_cast<std::size_t>(kCapLines * scale()));
}

void BM_BackupRaw20MB(benchmark::State& state) {
  measure(state, "portable backup sent raw to restore_backup", [] {
    std::string text = backup(static_cast<std::size_t>(20 * kMB * scale()));
    const std::size_t size = text.size();
    return Request{"restore_backup", std::move(text), std::string("{}"), size};
  });
}

void BM_BackupRawOutOfOrder20MB(benchmark::State& state) {
  measure(state, "portable backup out of day order sent raw to restore_backup", [] {
    auto file = fin_core::json::Json::parse(backup(static_cast<std::size_t>(20 * kMB * scale())));
    auto& lines = file["transactions"];
    std::shuffle(lines.begin(), lines.end(), std::mt19937_64(11));
    std::string text = file.dump(2);
    const std::size_t size = text.size();
    return Request{"restore_backup", std::move(text), std::string("{}"), size};
  });
}

void byte_list(benchmark::State& state, std::size_t file_bytes, std::size_t lines) {
  measure(state, "JSON list of bytes sent to import_file", [file_bytes, lines] {
    std::string body = byte_list_body(statement(file_bytes, lines));
    const std::size_t size = body.size();
    return Request{"import_file", std::move(body), std::nullopt, size};
  });
}
// About 3 bytes of list a byte of the file.
void BM_ByteList100MB(benchmark::State& state) {
  byte_list(state, static_cast<std::size_t>(100 * kMB / 3 * scale()), kAnyLines);
}
void BM_ByteListOfAStatementAtTheCap(benchmark::State& state) {
  byte_list(state, kAnyBytes, static_cast<std::size_t>(kCapLines * scale()));
}

// Ten statements of 100,000 lines each into one account of one program, then a stop and a start.
void BM_TenStatementsInTurn(benchmark::State& state) {
  for (auto _ : state) {
    TempHome home;
    auto program = std::make_unique<Program>(home.path);
    if (!program->error.empty()) {
      state.SkipWithError(program->error.c_str());
      return;
    }
    const auto lines = static_cast<std::size_t>(100'000 * scale());
    std::string line = fmt::format(
        "ten statements of {} lines into one program, the resident "
        "size after each (MB): {:.0f} at the start;",
        lines, program->resident() / kMB);
    double last = 0;
    for (int n = 0; n < 10; ++n) {
      const std::string csv = statement(kAnyBytes, lines, 100 + n, lines * n);
      const std::string answer = program->post_file("import_file", csv, std::string(kImportArgs));
      if (answer.rfind("! ", 0) == 0) notes.push_back("  statement refused: " + answer);
      last = program->resident();
      line += fmt::format(" {:.0f}", last / kMB);
    }
    state.counters["resident_after_MB"] = last / kMB;
    notes.push_back(line);
    const auto [stop_peak, stopped] = program->stop();
    if (!stopped) notes.push_back("the stop after ten statements did not end with status 0");
    program = std::make_unique<Program>(home.path);
    if (!program->error.empty()) {
      state.SkipWithError(program->error.c_str());
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = program->post("accounts", "{}");
    notes.push_back(fmt::format(
        "  stopped ({:.0f} MB while stopping) and started again: the first accounts in {:.3f} s{}",
        stop_peak / kMB, seconds_since(started), answer.rfind("! ", 0) == 0 ? " " + answer : ""));
  }
}

BENCHMARK(BM_StatementRaw100MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StatementRawAtTheCap)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BackupRaw20MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BackupRawOutOfOrder20MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ByteList100MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ByteListOfAStatementAtTheCap)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TenStatementsInTurn)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Figure& f : figures) {
    std::printf(
        "%s: %.1f MB in %.1f s; the program from %.0f MB to %.0f MB, its peak %.0f MB above the "
        "start, %.2f times the input; stopping it then: %.0f MB, %.2f s\n",
        f.what.c_str(), f.input_mb, f.seconds, f.start_mb, f.start_mb + f.peak_mb, f.peak_mb,
        f.peak_mb / f.input_mb, f.stop_peak_mb, f.stop_seconds);
    if (f.answer.rfind("! ", 0) == 0) std::printf("  refused: %s\n", f.answer.c_str());
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  return 0;
}
