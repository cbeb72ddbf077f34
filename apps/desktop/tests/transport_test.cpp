// The shell's HTTP transport over real loopback connections: access checks, the IPC answer
// forms, asynchronous answers, large bodies, the page files and the event stream.
#include "shell/server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <stdexcept>

#include <fmt/format.h>

#include "raw_client.hpp"
#include "shell/access.hpp"
#include "shell/worker_pool.hpp"

namespace marlow_desktop_lib::shell {
namespace {

const Asset test_assets[] = {
    {"/index.html", "text/html; charset=utf-8", "<!doctype html><p>frame</p>"},
    {"/assets/app.js", "text/javascript; charset=utf-8", "export {};"},
};

class Transport : public ::testing::Test {
 protected:
  // A failed assertion here ends the setup, and GoogleTest then skips the test body, so tests can
  // use the server and client unchecked. The server must start before the client is built, because
  // the client needs its port.
  void SetUp() override {
    auto token = make_token();
    ASSERT_TRUE(token);
    server_ = std::make_unique<HttpServer>(
        test_assets,
        [this](std::string_view command, IpcArgs args, Responder responder) {
          return handle(command, std::move(args.json), std::move(responder));
        },
        hub_, *token);
    ASSERT_TRUE(server_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(std::chrono::seconds(30));
  }

  // A stand-in for the dispatcher.
  bool handle(std::string_view command, std::string args, Responder responder) {
    if (command == "echo") {
      responder.resolve(std::move(args));
    } else if (command == "refuse") {
      // The quotes, line break and angle brackets check how the error text is escaped in the JSON
      // answer.
      responder.reject("Pick a \"category\" <b>first</b>.\nThen save.");
    } else if (command == "nothing") {
      responder.resolve("null");
    } else if (command == "slow") {
      // Returns to the server at once; a pool thread answers later. The reply is raw JSON text, so
      // 42 arrives as a number.
      spawn_blocking(pool_, std::move(responder), [] { return IpcReply("42"); });
    } else if (command == "crash") {
      // This exception is raised on the worker thread, after the handler has returned, so it is
      // reported differently from the "throw" command, which fails inside the handler.
      spawn_blocking(pool_, std::move(responder),
                     []() -> IpcReply { throw std::runtime_error("boom"); });
    } else if (command == "forget") {
      // handled, but never answered
    } else if (command == "throw") {
      throw std::runtime_error("bad arm");
    } else if (command == "size") {
      // Spare capacity under one percent counts as tight. For 80,000,001 bytes the capacity must
      // be below 80,800,001, which a buffer grown by doubling would normally exceed. Under 100
      // bytes the allowance rounds to 0, so the result is always false.
      const bool tight = args.capacity() < args.size() + args.size() / 100;
      responder.resolve(fmt::format(R"({{"bytes":{},"tight":{}}})", args.size(), tight));
    } else {
      // False tells the server that no such command exists, which it turns into the "not found"
      // error.
      return false;
    }
    // True means only that the command was taken, not that it has been answered.
    return true;
  }

  httplib::Headers auth() const { return {{"Authorization", "Bearer " + server_->token()}}; }

  httplib::Result call(const std::string& command, const std::string& body = "{}",
                       httplib::Headers headers = {}) {
    // Empty headers mean "use the valid token", so a request without one cannot be sent through
    // this helper.
    if (headers.empty()) headers = auth();
    return client_->Post(("/ipc/" + command).c_str(), headers, body, "application/json");
  }

  // Members are destroyed in reverse order, so the client and server go before the hub and pool
  // that the server's handler relies on. Keep the pool and hub declared first.
  WorkerPool pool_{2};
  EventHub hub_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(Transport, RefusesWithoutTheTokenOrFromElsewhere) {
  const std::string port = std::to_string(server_->port());
  const std::string wrong(64, '0');
  struct Case {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    int status;
  };
  const std::string bearer = "Bearer " + server_->token();
  // A missing or wrong token gives 401, a wrong Host or Origin 403. The 403 rows for commands
  // carry the right token, so only the address can be the cause. Even "localhost" is refused,
  // since the Host must be the numeric address with the port. The page loads without a token but
  // still needs the right Host.
  const Case cases[] = {
      {"no token", "POST", "/ipc/echo", {}, 401},
      {"wrong token", "POST", "/ipc/echo", {{"Authorization", "Bearer " + wrong}}, 401},
      {"token cut short",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer.substr(0, bearer.size() - 1)}},
       401},
      {"other scheme", "POST", "/ipc/echo", {{"Authorization", "Basic " + server_->token()}}, 401},
      {"events without token", "GET", "/events", {}, 401},
      {"named host",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer}, {"Host", "localhost:" + port}},
       403},
      {"foreign host",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer}, {"Host", "evil.example"}},
       403},
      {"other port",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer}, {"Host", "127.0.0.1:1"}},
       403},
      {"foreign origin",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer}, {"Origin", "http://evil.example"}},
       403},
      {"null origin", "POST", "/ipc/echo", {{"Authorization", bearer}, {"Origin", "null"}}, 403},
      {"page from a foreign host", "GET", "/", {{"Host", "evil.example:" + port}}, 403},
      {"own origin",
       "POST",
       "/ipc/echo",
       {{"Authorization", bearer}, {"Origin", "http://127.0.0.1:" + port}},
       200},
      {"page without token", "GET", "/", {}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // httplib fills in the Host field itself when a case gives none. A new client per case keeps
    // connections separate.
    httplib::Client fresh("127.0.0.1", server_->port());
    auto res = c.method == "GET" ? fresh.Get(c.path.c_str(), c.headers)
                                 : fresh.Post(c.path.c_str(), c.headers, "{}", "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    // Without this header a browser will not let a page from another origin read the answer.
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
}

// A request must name the program's own address in exactly one Host field: none, or a second
// one beside it (even the same), is refused before anything else is looked at.
TEST_F(Transport, ExactlyOneHostField) {
  const std::string own = fmt::format("Host: 127.0.0.1:{}\r\n", server_->port());
  const std::string bearer = "Authorization: Bearer " + server_->token() + "\r\n";
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  const Case cases[] = {
      {"no host", "POST /ipc/echo HTTP/1.1\r\n" + bearer, 403},
      {"own host twice", "POST /ipc/echo HTTP/1.1\r\n" + own + own + bearer, 403},
      {"own then foreign", "POST /ipc/echo HTTP/1.1\r\n" + own + "Host: evil.example\r\n" + bearer,
       403},
      {"page with two", "GET / HTTP/1.1\r\n" + own + own, 403},
      {"page without", "GET / HTTP/1.1\r\n", 403},
      {"own host once", "POST /ipc/echo HTTP/1.1\r\n" + own + bearer, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A raw socket is needed because httplib would add the missing Host field.
    testing::RawClient raw(server_->port());
    const bool post = c.head.starts_with("POST");
    // Each head already ends its last line, so one more line break closes it. A POST also
    // announces and sends the two-byte body.
    ASSERT_TRUE(raw.send(c.head + (post ? "Content-Length: 2\r\n\r\n{}" : "\r\n")));
    EXPECT_EQ(testing::status_of(raw.read_head(std::chrono::seconds(5))), c.status);
  }
}

TEST_F(Transport, AnswersInTheIpcForm) {
  // "Echo" shows that command names are case-sensitive.
  const std::pair<std::string, std::string> cases[] = {
      {"echo", R"({"ok":true,"value":{"accountId":7}})"},
      {"nothing", R"({"ok":true,"value":null})"},
      {"refuse", R"({"ok":false,"error":"Pick a \"category\" <b>first</b>.\nThen save."})"},
      {"Echo", R"({"ok":false,"error":"Command Echo not found"})"},
      {"slow", R"({"ok":true,"value":42})"},
      {"crash", R"({"ok":false,"error":"The command's worker failed: boom"})"},
      {"forget", R"({"ok":false,"error":"The command ended without an answer."})"},
      {"throw", R"({"ok":false,"error":"The command failed: bad arm"})"},
  };
  for (const auto& [command, want] : cases) {
    SCOPED_TRACE(command);
    auto res = call(command, R"({"accountId":7})");
    ASSERT_TRUE(res);
    // Failed commands also answer 200; only the "ok" field tells success from failure.
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, want);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  }
}

// The encoded slash, %2F, must become part of the name instead of splitting the path.
TEST_F(Transport, PercentEncodedNamesArriveDecoded) {
  auto res = call("x%3Cb%3Ey%3C%2Fb%3E");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":false,"error":"Command x<b>y</b> not found"})");
}

TEST_F(Transport, ALargeStatementArrivesInOneBufferOfItsSize) {
  // 20,000,000 bytes as a JSON list of numbers: about 80 MB of text.
  std::string body = "[";
  // The text is 1 + 3 + 19,999,999 × 4 + 1 = 80,000,001 bytes, so it is built without
  // reallocating.
  body.reserve(80'000'002);
  for (int i = 0; i < 20'000'000; ++i) body += i == 0 ? "255" : ",255";
  body += ']';
  auto res = call("size", body);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body,
            fmt::format(R"({{"ok":true,"value":{{"bytes":{},"tight":true}}}})", body.size()));
}

TEST_F(Transport, ServesThePageFilesUnderThePolicy) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!doctype html><p>frame</p>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'");
  auto script = client_->Get("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  auto missing = client_->Get("/assets/none.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(Transport, EventsReachAnOpenStream) {
  std::string received;
  std::atomic<bool> published{false};
  auto res = client_->Get("/events", auth(), [&](const char* data, std::size_t length) {
    received.append(data, length);
    // The exchange returns the old value, so the event is published just once, and only after the
    // first bytes prove the stream is open.
    if (!published.exchange(true)) {
      hub_.publish(Event{"update-progress", R"({"downloaded":10,"total":20})"});
    }
    // Returning false makes httplib stop reading, which ends the otherwise open stream. The blank
    // line is searched for from "event:" on, so the one after the greeting does not count; until
    // "event:" arrives, both searches find nothing and reading goes on.
    return received.find("\n\n", received.find("event:")) == std::string::npos;
  });
  EXPECT_EQ(received,
            ": connected\n\nevent: update-progress\ndata: {\"downloaded\":10,\"total\":20}\n\n");
}

TEST(SseFrame, OneDataLinePerPayloadLine) {
  EXPECT_EQ(sse_frame(Event{"plaid-link", "{\"a\":1}"}), "event: plaid-link\ndata: {\"a\":1}\n\n");
  // A line break in the name would end the field early, so it is dropped; in the payload it starts
  // another data line.
  EXPECT_EQ(sse_frame(Event{"x\ny", "1\n2"}), "event: xy\ndata: 1\ndata: 2\n\n");
}

TEST(EqualConstantTime, ComparesWholeTexts) {
  EXPECT_TRUE(equal_constant_time("Bearer abc", "Bearer abc"));
  EXPECT_FALSE(equal_constant_time("Bearer abd", "Bearer abc"));
  // A matching prefix is not enough; the lengths must agree too.
  EXPECT_FALSE(equal_constant_time("Bearer ab", "Bearer abc"));
  EXPECT_TRUE(equal_constant_time("", ""));
}

TEST(Responder, TheFirstAnswerCounts) {
  auto [responder, answer] = Responder::make();
  // Copies share one answer, so resolving the copy settles it and the original's later rejection
  // is ignored.
  Responder copy = responder;
  copy.resolve("1");
  responder.reject("late");
  EXPECT_EQ(answer.get().value(), "1");
}

}  // namespace
}  // namespace marlow_desktop_lib::shell
