// The shell's HTTP server under abuse and load, over real loopback connections: slow and idle
// connections, oversized heads, conflicting lengths, many event streams, files sent raw, and
// large bodies taking turns. Every test is bounded: fixed counts, short deadlines, and clients
// that give up after a few seconds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "raw_client.hpp"
#include "shell/access.hpp"
#include "shell/server.hpp"

namespace marlow_desktop_lib::shell {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;
using testing::status_of;

const Asset no_assets[] = {{"/index.html", "text/html; charset=utf-8", "<p>frame</p>"}};

class ServerLimits : public ::testing::Test {
 protected:
  void start(ServerOptions options) {
    auto token = make_token();
    ASSERT_TRUE(token);
    server_ = std::make_unique<HttpServer>(
        no_assets,
        [this](std::string_view command, IpcArgs args, Responder responder) {
          return handle(command, std::move(args), std::move(responder));
        },
        hub_, *token, options);
    ASSERT_TRUE(server_->start());
  }

  void TearDown() override {
    release_held();
    if (server_) server_->stop();
  }

  bool handle(std::string_view command, IpcArgs args, Responder responder) {
    if (command == "echo") {
      responder.resolve(std::move(args.json));
    } else if (command == "upload") {
      // What arrived: the JSON text, and the raw file's length and first byte.
      const auto& bytes = args.bytes;
      responder.resolve(fmt::format(R"({{"json":{},"bytes":{},"first":{}}})", quoted(args.json),
                                    bytes ? bytes->size() : 0,
                                    bytes && !bytes->empty() ? (*bytes)[0] : -1));
    } else if (command == "hold") {
      std::unique_lock lock(mutex_);
      ++inside_;
      entered_.notify_all();
      released_.wait(lock, [this] { return let_go_; });
      --inside_;
      responder.resolve("null");
    } else {
      return false;
    }
    return true;
  }

  static std::string quoted(const std::string& text) {
    return text.empty() ? "null" : fmt::format("\"{}\"", text);
  }

  void release_held() {
    std::lock_guard guard(mutex_);
    let_go_ = true;
    released_.notify_all();
  }

  // Waits up to `timeout` until `count` requests are inside "hold".
  bool held(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return entered_.wait_for(lock, timeout, [&] { return inside_ >= count; });
  }

  std::string request(std::string_view method, std::string_view path, std::string_view extra,
                      std::string_view body = "") const {
    return fmt::format(
        "{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n{}"
        "Content-Length: {}\r\n\r\n{}",
        method, path, server_->port(), server_->token(), extra, body.size(), body);
  }

  // A client that gives up after a few seconds, so a stalled server fails the test instead of
  // hanging it.
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    c->set_connection_timeout(5s);
    c->set_read_timeout(5s);
    c->set_write_timeout(5s);
    return c;
  }

  httplib::Headers bearer() const { return {{"Authorization", "Bearer " + server_->token()}}; }

  // The command answers, now.
  void expect_commands_answer() {
    auto res = client()->Post("/ipc/echo", bearer(), R"({"n":1})", "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->body, R"({"ok":true,"value":{"n":1}})");
  }

  EventHub hub_;
  std::unique_ptr<HttpServer> server_;
  std::mutex mutex_;
  std::condition_variable entered_, released_;
  int inside_ = 0;
  bool let_go_ = false;
};

TEST_F(ServerLimits, SlowAndIdleConnectionsWithoutTheTokenDoNotStallCommands) {
  ServerOptions options;
  options.threads = 4;
  options.head_deadline = 1500ms;
  start(options);

  // 40 connections that trickle a head a byte at a time, and 100 that never send anything:
  // far more than there are command threads.
  std::vector<RawClient> trickling, idle;
  for (int i = 0; i < 40; ++i) trickling.emplace_back(server_->port());
  for (int i = 0; i < 100; ++i) idle.emplace_back(server_->port());
  const std::string head = "POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  for (std::size_t at = 0; at < 3; ++at) {
    for (auto& c : trickling) c.send(head.substr(at, 1));
    expect_commands_answer();
    std::this_thread::sleep_for(200ms);
  }

  // The head deadline closes every one of them, however it trickles.
  for (std::size_t at = 3; at < 20; ++at) {
    for (auto& c : trickling) c.send(head.substr(at, 1));
    std::this_thread::sleep_for(200ms);
  }
  for (auto* group : {&trickling, &idle}) {
    for (auto& c : *group) {
      c.read_until_closed(3s);
      EXPECT_TRUE(c.closed());
    }
  }
  expect_commands_answer();
}

TEST_F(ServerLimits, ANewConnectionMakesRoomWhenTooManyWait) {
  ServerOptions options;
  options.head_deadline = 30s;
  options.max_waiting = 8;
  start(options);
  std::vector<RawClient> idle;
  for (int i = 0; i < 30; ++i) idle.emplace_back(server_->port());
  expect_commands_answer();
  // With the command's own, 31 came: the 23 that waited longest were closed long before their
  // deadline, and the newest 7 wait on.
  for (std::size_t i = 0; i < idle.size(); ++i) {
    SCOPED_TRACE(i);
    idle[i].read_until_closed(i < 23 ? 2s : 100ms);
    EXPECT_EQ(idle[i].closed(), i < 23);
  }
}

TEST_F(ServerLimits, TheHeadHasASizeAndAFieldLimit) {
  ServerOptions options;
  options.max_head = 16 << 10;
  options.max_fields = 50;
  start(options);
  struct Case {
    const char* what;
    std::string extra;
    int status;
  };
  std::string many, large;
  for (int i = 0; i < 60; ++i) many += fmt::format("X-F{}: {}\r\n", i, i);
  large = "X-Large: " + std::string(20 << 10, 'a') + "\r\n";
  const Case cases[] = {
      {"too many fields", many, 431},
      {"too large", large, 431},
      {"within both", "X-One: 1\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient raw(server_->port());
    ASSERT_TRUE(raw.send(request("POST", "/ipc/echo", c.extra, "{}")));
    EXPECT_EQ(status_of(raw.read_head(5s)), c.status);
  }

  // An endless stream of header lines is cut off at the limit, not read to the end.
  RawClient flood(server_->port());
  ASSERT_TRUE(flood.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "X-Flood: 0123456789\r\n";
    return text;
  }();
  std::size_t sent = 0;
  while (sent < (64u << 20) && flood.send(lines)) sent += lines.size();
  EXPECT_LT(sent, 64u << 20) << "the server kept reading header lines";
}

TEST_F(ServerLimits, AmbiguousBodiesAreRefused) {
  start({});
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n",
                                       server_->port(), server_->token());
  struct Case {
    const char* what;
    std::string headers;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"two different lengths", "Content-Length: 2\r\nContent-Length: 7\r\n", "{}", 400},
      {"a list of different lengths", "Content-Length: 2, 7\r\n", "{}", 400},
      {"a length and chunks", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "{}", 400},
      {"chunks only", "Transfer-Encoding: chunked\r\n", "2\r\n{}\r\n0\r\n\r\n", 411},
      {"the same length twice", "Content-Length: 2\r\nContent-Length: 2\r\n", "{}", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient raw(server_->port());
    ASSERT_TRUE(raw.send("POST /ipc/echo HTTP/1.1\r\n" + host + c.headers + "\r\n" + c.body));
    EXPECT_EQ(status_of(raw.read_head(5s)), c.status);
  }
}

TEST_F(ServerLimits, EventStreamsHoldNoCommandThread) {
  ServerOptions options;
  options.threads = 2;
  options.max_streams = 8;
  start(options);
  // More streams than command threads, and more than may be open at once: the oldest end.
  std::vector<RawClient> streams;
  for (int i = 0; i < 12; ++i) {
    streams.emplace_back(server_->port());
    ASSERT_TRUE(streams.back().send(request("GET", "/events", "")));
    EXPECT_NE(streams.back().read_until(": connected", 5s).find(": connected"), std::string::npos);
  }
  expect_commands_answer();
  hub_.publish(Event{"update-progress", R"({"downloaded":1})"});
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string frame = "event: update-progress\ndata: {\"downloaded\":1}\n\n";
    if (i < 4) {
      streams[i].read_until_closed(3s);
      EXPECT_TRUE(streams[i].closed());
    } else {
      EXPECT_NE(streams[i].read_until(frame, 3s).find(frame), std::string::npos);
      EXPECT_FALSE(streams[i].closed());
    }
  }
}

TEST_F(ServerLimits, AFileMaySendItsBytesRaw) {
  start({});
  auto c = client();
  std::string file(300'000, '\x07');
  file[0] = '\xff';
  httplib::Headers headers = bearer();
  // The other arguments ride percent-encoded in a header: a file name may be any text.
  headers.emplace("Marlow-Args", "%7B%22name%22%3A%22caf%C3%A9.csv%22%7D");
  auto res = c->Post("/ipc/upload", headers, file, "application/octet-stream");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body,
            R"({"ok":true,"value":{"json":"{"name":"café.csv"}","bytes":300000,"first":255}})");

  // Without the header the command gets no JSON at all; a JSON body stays JSON.
  res = c->Post("/ipc/upload", bearer(), "[1,2]", "application/octet-stream");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":true,"value":{"json":null,"bytes":5,"first":91}})");
  res = c->Post("/ipc/upload", bearer(), "{}", "application/json; charset=utf-8");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":true,"value":{"json":"{}","bytes":0,"first":-1}})");

  // A client that waits for leave to send its body gets it.
  RawClient raw(server_->port());
  ASSERT_TRUE(
      raw.send(fmt::format("POST /ipc/upload HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n"
                           "Authorization: Bearer {}\r\nContent-Length: 3\r\n"
                           "Content-Type: application/octet-stream\r\n"
                           "Expect: 100-continue\r\n\r\n",
                           server_->port(), server_->token())));
  EXPECT_EQ(status_of(raw.read_head(5s)), 100);
  ASSERT_TRUE(raw.send("abc"));
  const std::string answer = raw.read_until("}}", 5s);
  EXPECT_NE(answer.find(R"({"ok":true,"value":{"json":null,"bytes":3,"first":97}})"),
            std::string::npos)
      << answer;
}

TEST_F(ServerLimits, BodiesOverTheLimitOfTheirKindAreRefused) {
  ServerOptions options;
  options.max_raw_body = 2000;
  options.max_json_body = 1000;
  start(options);
  struct Case {
    const char* media_type;
    std::size_t size;
    int status;
  };
  const Case cases[] = {
      {"application/octet-stream", 2000, 200},
      {"application/octet-stream", 2001, 413},
      {"application/json", 1000, 200},
      {"application/json", 1001, 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.media_type, c.size));
    std::string body = c.size > 0 ? "[" + std::string(c.size - 2, ' ') + "]" : "";
    auto res = client()->Post("/ipc/upload", bearer(), body, c.media_type);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
  }
}

TEST_F(ServerLimits, LargeBodiesTakeTurnsAndSmallOnesDoNotWait) {
  ServerOptions options;
  options.large_body = 1000;
  options.large_at_once = 1;
  start(options);
  const std::string large(5000, 'x');
  auto first = std::async(std::launch::async, [&] {
    return client()->Post("/ipc/hold", bearer(), large, "application/octet-stream");
  });
  ASSERT_TRUE(held(1, 5s));
  auto second = std::async(std::launch::async, [&] {
    return client()->Post("/ipc/hold", bearer(), large, "application/octet-stream");
  });
  // While the first large body is served, a small command answers and the second waits.
  expect_commands_answer();
  EXPECT_FALSE(held(2, 300ms));
  release_held();
  for (auto* done : {&first, &second}) {
    auto res = done->get();
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->body, R"({"ok":true,"value":null})");
  }
}

TEST_F(ServerLimits, ManyClientsAtOnceAllGetTheirAnswers) {
  start({});
  std::atomic<int> right{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 16; ++t) {
    clients.emplace_back([&, t] {
      auto c = client();
      c->set_keep_alive(true);
      for (int i = 0; i < 25; ++i) {
        const std::string body = fmt::format(R"({{"t":{},"i":{}}})", t, i);
        auto res = c->Post("/ipc/echo", bearer(), body, "application/json");
        if (res && res->body == R"({"ok":true,"value":)" + body + "}") ++right;
      }
    });
  }
  for (auto& thread : clients) thread.join();
  EXPECT_EQ(right.load(), 16 * 25);
}

}  // namespace
}  // namespace marlow_desktop_lib::shell
