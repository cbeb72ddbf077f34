// The model engine's hot paths: minimising a large cloud prompt (it runs under the application
// lock on every cloud call), reading a 1,000,000-byte chunked reply from a model server on
// 127.0.0.1, and one submit-to-reply trip through the model worker.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fin_ai/localmodel.hpp"
#include "fin_ai/minimize.hpp"
#include "fin_ai/worker.hpp"

namespace {

// A prompt of 60,000 bytes: statement-like lines with payees, amounts, numbers, addresses and the
// household's names in several letter cases.
std::string big_prompt() {
  const char* lines[] = {
      "2026-01-15 WHOLE FOODS MARKET #1234 AUSTIN TX -84.21\n",
      "2026-01-16 Transfer to Ann Smith 4111-1111-1111-1111 -500.00\n",
      "2026-01-17 ZELLE FROM BOB SMITH-JONES ref 123456789012 +250.00\n",
      "2026-01-18 Payment thanks, call +1 (555) 123-4567 or mail ann@example.com\n",
      "2026-01-19 Carol's allowance, Dave paid $1,234.56 on card ending 9876\n",
  };
  std::string out;
  for (std::size_t i = 0; out.size() < 60'000; ++i) out += lines[i % 5];
  out.resize(60'000);
  return out;
}

void BM_MinimizeSixtyKilobytes(benchmark::State& state) {
  const std::string prompt = big_prompt();
  const std::vector<std::string> names = {"Ann Smith", "Bob Smith-Jones", "Carol Smith", "Dave"};
  for (auto _ : state) benchmark::DoNotOptimize(fin_ai::minimize::minimize(prompt, names));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * prompt.size()));
}
BENCHMARK(BM_MinimizeSixtyKilobytes)->Unit(benchmark::kMillisecond);

// Serves the same chunked reply on every connection and keeps each open after it.
class ChunkedServer {
 public:
  explicit ChunkedServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) return;
        char buf[65536];
        ::recv(c, buf, sizeof buf, 0);  // the request fits one read
        ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        if (previous_ >= 0) ::close(previous_);
        previous_ = c;
      }
    });
  }
  ~ChunkedServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
    if (previous_ >= 0) ::close(previous_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::string reply_;
  int listener_ = -1;
  int previous_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

void BM_ModelServerChunkedMegabyte(benchmark::State& state) {
  std::string text(997'000, 'x');  // with its framing the reply is just under 1,000,000 bytes
  const std::string json = "{\"response\":\"" + text + "\"}";
  std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < json.size(); at += 4096) {
    const std::string piece = json.substr(at, 4096);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    reply += size + piece + "\r\n";
  }
  reply += "0\r\n\r\n";
  ChunkedServer server(reply);
  const fin_ai::localmodel::Endpoint endpoint{"127.0.0.1", server.port(), "/api/generate", false};
  for (auto _ : state) {
    auto r = fin_ai::localmodel::complete(endpoint, "m", "p");
    if (!r || r->size() != text.size()) state.SkipWithError("bad reply");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ModelServerChunkedMegabyte)->Unit(benchmark::kMillisecond);

class Instant final : public fin_ai::backend::LlmBackend {
 public:
  fin_ai::Result<void> load() override {
    loaded_ = true;
    return {};
  }
  void unload() override { loaded_ = false; }
  fin_ai::Result<std::string> generate(const fin_ai::backend::GenerateRequest& r,
                                       const std::atomic<bool>&,
                                       const fin_ai::backend::OnToken&) override {
    return r.prompt;
  }
  bool is_loaded() const override { return loaded_; }

 private:
  bool loaded_ = false;
};

void BM_WorkerRoundTrip(benchmark::State& state) {
  auto worker =
      fin_ai::worker::ModelWorker::spawn(std::make_unique<Instant>(), std::chrono::seconds(600));
  for (auto _ : state) {
    auto job = worker.submit(1, {"{\"ok\":true}", std::nullopt, 10, 0}, nullptr);
    benchmark::DoNotOptimize(job.wait());
  }
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
