// The libcurl client against fake servers on 127.0.0.1, plain and over TLS.
#include "fin_net/curl_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "fin_net/testing/fake_server.hpp"

namespace {

using fin_core::ports::HttpError;
using fin_core::ports::HttpRequest;
using fin_net::CurlClient;
using fin_net::testing::FakeServer;
using fin_net::testing::NoProxy;
using fin_net::testing::TestCertificate;

// The 5'000 ms timeout keeps a hanging server from blocking the run: the client gives up and the
// test sees an error. Tests change the returned request where they need another method, cap or
// limit.
HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeout = std::chrono::milliseconds(5'000);
  return r;
}

// "status body" for an answer, "kind: text" for an error.
std::string outcome(CurlClient& client, const HttpRequest& r) {
  const auto got = client.send(r);
  // The space is written even when the body is empty, so a 204 answer reads "204 " and a bare
  // redirect "302 ".
  if (got) return std::to_string(got->status) + " " + got->body;
  // The error's kind is used as an index here, so the names must stand in the order of the
  // enumerators and cover them all.
  static constexpr const char* kinds[] = {"BadAddress", "NoAnswer", "TooLarge", "Stopped", "Setup"};
  return std::string(kinds[static_cast<int>(got.error().kind())]) + ": " + got.error().text();
}

class CurlClientTest : public ::testing::Test {
 protected:
  // Declared before the client, so the proxy variables are already unset when the client is built
  // and come back only after it is gone: members are built in order and destroyed in reverse.
  NoProxy no_proxy_;
  CurlClient client_;
};

TEST_F(CurlClientTest, AnyStatusIsAnAnswerWithItsHeadersAndBody) {
  FakeServer fake;
  fake.server().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_header("X-Seen", "Yes");
    // HTTP allows no body with a 204, so that answer gets none.
    if (res.status != 204) res.set_content("body of " + req.matches[1].str(), "text/plain");
  });
  fake.start();
  const std::pair<const char*, const char*> cases[] = {
      {"/status/200", "200 body of 200"}, {"/status/204", "204 "},
      {"/status/404", "404 body of 404"}, {"/status/500", "500 body of 500"},
      {"/status/429", "429 body of 429"},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(outcome(client_, get(fake.url(path))), want);
  }
  const auto r = client_.send(get(fake.url("/status/200")));
  ASSERT_TRUE(r);
  // The server sent X-Seen, so finding it in lower case shows that the lookup doesn't depend on
  // the sender's spelling. The result is a pointer, checked for null before it is read.
  ASSERT_NE(r->header("x-seen"), nullptr);
  EXPECT_EQ(*r->header("x-seen"), "Yes");
  // "body of 200" is 11 bytes long.
  EXPECT_EQ(r->content_length, 11u);
}

TEST_F(CurlClientTest, OpensOnlyHttpsAndLoopbackHttp) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://updates.example.com/marlow/stable/latest.json", "ok"},
      {"http://127.0.0.1:8080/x", "ok"},
      {"http://localhost/x", "ok"},
      {"http://[::1]:9/x", "ok"},
      {"HTTPS://Example.com/", "ok"},
      {"http://example.com/x", "http addresses are not taken, only https"},
      {"http://127.0.0.2/x", "http addresses are not taken, only https"},
      {"ftp://127.0.0.1/x", "ftp addresses are not taken, only https"},
      {"file:///etc/passwd", "no host in the address"},
      {"-o/tmp/x", "Bad scheme"},
      {"https://exa mple.com/", "Bad hostname"},
  };
  for (const auto& [url, want] : cases) {
    SCOPED_TRACE(url);
    const auto got = fin_net::check_address(url);
    EXPECT_EQ(got ? std::string("ok") : got.error(), want);
  }
  // The same refusal has to come out of send() as BadAddress, so a caller who skips check_address
  // is held to the rule as well.
  EXPECT_EQ(outcome(client_, get("http://example.com/x")),
            "BadAddress: http addresses are not taken, only https");
}

TEST_F(CurlClientTest, PostSendsHeadersInOrderAndTheBodyAndNeverFollowsARedirect) {
  FakeServer fake;
  // The handler runs on a thread of the server, not on the test's, so it fills the vector and the
  // body under a lock.
  std::mutex m;
  std::vector<std::string> seen;
  std::string body;
  fake.server().Post("/v1/feedback", [&](const httplib::Request& req, httplib::Response& res) {
    const std::lock_guard lock(m);
    // Only the x-bw- names are kept; content-type and the headers the client adds itself would
    // otherwise upset the comparison.
    for (const auto& [name, value] : req.headers)
      if (name.rfind("x-bw-", 0) == 0) seen.push_back(name + "=" + value);
    body = req.body;
    res.set_redirect("/elsewhere");
  });
  bool followed = false;
  fake.server().Post("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
    followed = true;
    res.set_content("moved", "text/plain");
  });
  fake.start();
  HttpRequest r = get(fake.url("/v1/feedback"));
  r.method = HttpRequest::Method::Post;
  r.headers = {
      {"content-type", "application/json"}, {"x-bw-app", "marlow"}, {"x-bw-timestamp", "-5"}};
  // In a raw string \n is a backslash and an n, so the later comparison shows that the body
  // travels byte for byte, with no escape interpreted.
  r.body = R"({"a":"dots. and\nlines"})";
  r.max_redirects = 4;  // ignored for a POST
  const auto got = client_.send(r);
  ASSERT_TRUE(got) << got.error().text();
  // set_redirect answers with 302 unless given another status, and the client hands that over as
  // an ordinary answer.
  EXPECT_EQ(got->status, 302);
  EXPECT_FALSE(followed);
  EXPECT_EQ(body, r.body);
  EXPECT_EQ(seen, (std::vector<std::string>{"x-bw-app=marlow", "x-bw-timestamp=-5"}));
}

// The cap is inclusive: both routes send 100 bytes, which pass a cap of 100 and fail one of 99.
TEST_F(CurlClientTest, CapsTheBodyWithOrWithoutALength) {
  FakeServer fake;
  fake.server().Get("/sized", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100, 'x'), "text/plain");
  });
  fake.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    // A chunked answer has no Content-Length, so the client can't refuse it from the headers and
    // has to count the bytes as they come. Ten writes of 10 bytes make the 100.
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 10; ++i) sink.write(std::string(10, 'y').data(), 10);
      // Ends the chunked body; without it the server would ask the provider for more.
      sink.done();
      return true;
    });
  });
  fake.start();
  const std::tuple<const char*, std::uint64_t, std::string> cases[] = {
      {"/sized", 100, "200 " + std::string(100, 'x')},
      {"/sized", 99, "TooLarge: the answer is larger than 99 bytes"},
      {"/chunked", 100, "200 " + std::string(100, 'y')},
      {"/chunked", 99, "TooLarge: the answer is larger than 99 bytes"},
  };
  for (const auto& [path, cap, want] : cases) {
    SCOPED_TRACE(std::string(path) + " " + std::to_string(cap));
    HttpRequest r = get(fake.url(path));
    r.max_body = cap;
    EXPECT_EQ(outcome(client_, r), want);
  }
}

TEST_F(CurlClientTest, StreamsOnlyASuccessfulBodyAndStopsWhenTheSinkSaysSo) {
  FakeServer fake;
  fake.server().Get("/package", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300'000, 'p'), "application/octet-stream");
  });
  fake.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  fake.start();

  std::string streamed;
  std::optional<std::uint64_t> total;
  int pieces = 0;
  HttpRequest r = get(fake.url("/package"));
  // The cap lies well above the 300'000 bytes, so in the last case it is the sink that ends the
  // transfer and not the size.
  r.max_body = 1'000'000;
  r.on_piece = [&](std::string_view piece, std::optional<std::uint64_t> t) {
    streamed.append(piece);
    total = t;
    ++pieces;
    return true;
  };
  // The bytes went to on_piece, so the answer's own body stays empty and nothing follows the
  // space.
  EXPECT_EQ(outcome(client_, r), "200 ");
  EXPECT_EQ(streamed.size(), 300'000u);
  EXPECT_EQ(total, 300'000u);
  // More than one call shows that the body is passed on while it arrives, not gathered first and
  // delivered whole.
  EXPECT_GT(pieces, 1);

  // The request keeps its sink, yet the text of the 404 must land in the answer's body: an error
  // page must not be mixed into a download.
  streamed.clear();
  r.url = fake.url("/missing");
  EXPECT_EQ(outcome(client_, r), "404 not here");
  EXPECT_EQ(streamed, "");

  r.url = fake.url("/package");
  r.on_piece = [](std::string_view, std::optional<std::uint64_t>) { return false; };
  EXPECT_EQ(outcome(client_, r), "Stopped: the transfer was stopped");
}

TEST_F(CurlClientTest, NoAnswerFromAClosedPortASlowServerOrAStalledBody) {
  // Declared before the server, so it outlives the handlers that read it. Setting it at the end
  // frees a handler still waiting, since the server's destructor joins its thread.
  std::atomic<bool> done{false};
  FakeServer fake;
  fake.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    // Waits up to 100 x 20 ms = 2 s, ten times the client's 200 ms limit. The bound also ends the
    // loop when a failed assertion leaves the test before the flag is set.
    for (int i = 0; i < 100 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content("late", "text/plain");
  });
  fake.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      // The first call sends 5 bytes, so the next comes with offset 5 and falls into the wait of
      // up to 3 s. The client thus sees a body that starts and then goes silent for longer than
      // its 1 s stall limit.
      if (offset == 0) return sink.write("first", 5);
      for (int i = 0; i < 150 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      sink.done();
      return true;
    });
  });
  fake.start();

  const auto closed = client_.send(
      get("http://127.0.0.1:" + std::to_string(fin_net::testing::closed_port()) + "/"));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind(), HttpError::Kind::NoAnswer);

  HttpRequest slow = get(fake.url("/slow"));
  slow.timeout = std::chrono::milliseconds(200);
  const auto timed_out = client_.send(slow);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind(), HttpError::Kind::NoAnswer);

  HttpRequest stalled = get(fake.url("/stall"));
  // A zero here leaves the stall limit as the one that ends the transfer, as the expected message
  // shows.
  stalled.timeout = std::chrono::milliseconds(0);
  stalled.stall = std::chrono::milliseconds(1'000);
  EXPECT_EQ(outcome(client_, stalled), "NoAnswer: nothing arrived for 1000 ms");
  done = true;
}

TEST_F(CurlClientTest, VerifiesTlsAndFollowsGetRedirectsOnlyToHttpsUpToTheLimit) {
  TestCertificate tls;
  FakeServer secure(tls);
  // /hop/n needs n redirects to arrive: /hop/4 goes through 3, 2 and 1 to 0.
  secure.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) return res.set_content("arrived", "text/plain");
    res.set_redirect("/hop/" + std::to_string(n - 1));
  });
  secure.start();
  FakeServer plain;
  // The port is read when a request comes in, by which time start() has set it.
  plain.server().Get("/to-plain", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::to_string(plain.port()) + "/landing");
  });
  plain.server().Get("/landing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("plain landing", "text/plain");
  });
  plain.start();

  // Without the test's certificate, the system's trust refuses the server.
  EXPECT_EQ(client_.send(get(secure.url("/hop/0"))).error().kind(), HttpError::Kind::NoAnswer);

  // The self-signed certificate serves as its own authority, so a client given it as a trust file
  // accepts the server.
  CurlClient trusting(fin_net::ClientOptions{tls.cert(), "Marlow"});
  // The limit is inclusive: four redirects pass with a limit of 4, and the fifth is an error. With
  // a limit of 0 the redirect itself is the answer, so the last case expects 302 and not an error.
  const std::tuple<const char*, int, std::string> cases[] = {
      {"/hop/0", 0, "200 arrived"},
      {"/hop/4", 4, "200 arrived"},
      {"/hop/5", 4, "NoAnswer: Maximum (4) redirects followed"},
      {"/hop/1", 0, "302 "},
  };
  for (const auto& [path, redirects, want] : cases) {
    SCOPED_TRACE(path);
    HttpRequest r = get(secure.url(path));
    r.max_redirects = redirects;
    EXPECT_EQ(outcome(trusting, r), want);
  }
  // The first address is plain http on loopback, which is accepted. The redirect leads to the same
  // host and is still refused, so the loopback exception holds for the address asked for and not
  // for a redirect's target.
  HttpRequest down = get(plain.url("/to-plain"));
  down.max_redirects = 4;
  EXPECT_EQ(outcome(client_, down), "NoAnswer: redirected to an address that isn't https");
}

TEST_F(CurlClientTest, TakesTheProxyFromTheEnvironment) {
  FakeServer proxy;
  std::string asked;
  // A client sends a proxy the whole target address in its request line, so the route has to match
  // any path.
  proxy.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    asked = req.path;
    res.set_content("via proxy", "text/plain");
  });
  proxy.start();
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  // Nothing listens at the target, so an answer can only have come through the proxy.
  const std::string target =
      "http://127.0.0.1:" + std::to_string(fin_net::testing::closed_port()) + "/x";
  EXPECT_EQ(outcome(client_, get(target)), "200 via proxy");
  ::unsetenv("http_proxy");
  // The same client now fails, so the variable is looked up for each request and not kept from an
  // earlier one. Only the start is compared, as the rest is the wording of the failed connection.
  EXPECT_EQ(outcome(client_, get(target)).rfind("NoAnswer: ", 0), 0u);
}

}  // namespace
