// The shell's HTTP server under load, over real loopback connections:
//  - the peak memory of a file sent to a command, raw or as a JSON list of numbers, through the
//    server and the dispatcher's argument reader, as a multiple of the file's size;
//  - the round trip of a command while 100 idle and 40 trickling connections without the token
//    are open (the p99 is a counter).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commands/registry.hpp"
#include "shell/access.hpp"
#include "shell/events.hpp"
#include "shell/main_loop.hpp"
#include "shell/server.hpp"
#include "shell/shell.hpp"

namespace {

using namespace marlow_desktop_lib;

// A command that takes a file and answers its length.
Reply<std::uint64_t> file_length(std::vector<std::uint8_t> bytes) {
  return bytes.size();
}

// Kilobytes of the process's resident set: now, and its peak since the last reset.
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Served {
  shell::Shell app{std::make_unique<shell::HeadlessLoop>(), {}};
  shell::EventHub hub;
  std::unique_ptr<shell::HttpServer> server;
  std::string token;

  Served() {
    token = shell::make_token().value_or("");
    server = std::make_unique<shell::HttpServer>(
        std::span<const shell::Asset>(),
        [this](std::string_view command, shell::IpcArgs args, shell::Responder responder) {
          Call call{app, command, std::move(args), std::move(responder)};
          if (command == "file_length") {
            static constexpr commands::Command kRow =
                commands::quick<&file_length>("file_length", "bytes");
            kRow.arm(call, kRow);
          } else if (command == "echo") {
            call.responder.resolve(std::move(call.args.json));
          } else {
            return false;
          }
          return true;
        },
        hub, token);
    (void)server->start();
  }
  ~Served() { server->stop(); }
};

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the head and then the body straight from `body` (no copy), and reads the answer.
std::string post(int port, const std::string& token, const std::string& head_extra,
                 const std::string& body) {
  const int fd = connect_loopback(port);
  if (fd < 0) return "";
  const std::string head = fmt::format(
      "POST /ipc/file_length HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
      "{}Content-Length: {}\r\nConnection: close\r\n\r\n",
      port, token, head_extra, body.size());
  for (const std::string* part : {&head, &body}) {
    std::size_t sent = 0;
    while (sent < part->size()) {
      const ssize_t n = ::send(fd, part->data() + sent, part->size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

// arg 0: the file's size in MiB; arg 1: 1 raw, 0 a JSON list of numbers.
void BM_FileToCommand(benchmark::State& state) {
  Served served;
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const bool raw = state.range(1) == 1;
  std::string body;
  if (raw) {
    body.assign(size, '\x07');
  } else {
    body.reserve(size * 2 + 16);
    body = "{\"bytes\":[";
    for (std::size_t i = 0; i < size; ++i) body += i == 0 ? "7" : ",7";
    body += "]}";
  }
  const std::string extra =
      raw ? "Content-Type: application/octet-stream\r\n" : "Content-Type: application/json\r\n";
  double worst = 0;
  for (auto _ : state) {
    const long before = status_kb("VmRSS:");
    reset_peak();
    const std::string answer = post(served.server->port(), served.token, extra, body);
    const long peak = status_kb("VmHWM:");
    if (answer.find(fmt::format("\"value\":{}", size)) == std::string::npos) {
      state.SkipWithError("the command did not get the file");
      break;
    }
    worst = std::max(worst, static_cast<double>(peak - before) * 1024 / static_cast<double>(size));
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["peak_per_file_byte"] = worst;
}
BENCHMARK(BM_FileToCommand)
    ->ArgsProduct({{16, 64}, {1, 0}})
    ->ArgNames({"MiB", "raw"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// arg 0: connections without the token, half idle and half trickling a head.
void BM_CommandBesideIdleConnections(benchmark::State& state) {
  Served served;
  const int port = served.server->port();
  std::vector<int> idle;
  for (int i = 0; i < state.range(0); ++i) idle.push_back(connect_loopback(port));
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string head = "POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: aaaaaaaaaa";
    for (std::size_t at = 0; !done && at < head.size(); ++at) {
      for (std::size_t i = 0; i < idle.size(); i += 2) {
        (void)::send(idle[i], head.data() + at, 1, MSG_NOSIGNAL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as a browser does
  client.set_read_timeout(std::chrono::seconds(30));
  const httplib::Headers bearer = {{"Authorization", "Bearer " + served.token}};
  std::vector<double> trips;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto res = client.Post("/ipc/echo", bearer, R"({"n":1})", "application/json");
    trips.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
            .count());
    if (!res || res->status != 200) {
      state.SkipWithError("a command failed");
      break;
    }
  }
  done = true;
  trickle.join();
  for (const int fd : idle) ::close(fd);
  std::sort(trips.begin(), trips.end());
  if (!trips.empty()) {
    state.counters["p50_us"] = trips[trips.size() / 2];
    state.counters["p99_us"] = trips[trips.size() * 99 / 100];
  }
}
BENCHMARK(BM_CommandBesideIdleConnections)->Arg(0)->Arg(140)->Unit(benchmark::kMicrosecond);

}  // namespace
