// The person's own model server: address checks, request and reply forms, and whole exchanges
// with a scripted server on 127.0.0.1 that may keep the connection open after replying.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fin_ai/localmodel.hpp"

namespace {

using namespace std::chrono_literals;
using fin_ai::localmodel::Endpoint;
using fin_ai::localmodel::parse_endpoint;

// The address errors in the table below all end in this text, so each expected message is its own
// first sentence plus this hint.
const std::string hint =
    "Use an address on this computer, such as http://127.0.0.1:11434/api/generate (Ollama) or "
    "http://127.0.0.1:8080/v1/chat/completions.";

std::string parsed(const char* address) {
  const auto e = parse_endpoint(address);
  if (!e) return e.error();
  return e->host + "|" + std::to_string(e->port) + "|" + e->path + "|" +
         (e->chat ? "chat" : "generate");
}

// The rows fix where the parser is lenient and where it is strict. Spaces around the address are
// dropped, the host matches in any letter case but is kept as written, brackets come off ::1, and
// a query or fragment is cut from the path. The scheme must be lower-case http. A missing port
// means 80, yet a colon with nothing after it is an error, as is 99999, which doesn't fit in 16
// bits. An empty host counts as not local, and the path alone decides between chat and generate.
TEST(ModelServerAddress, Cases) {
  const std::pair<const char*, std::string> cases[] = {
      {"  http://LOCALHOST:11434/api/generate ", "LOCALHOST|11434|/api/generate|generate"},
      {"http://127.0.0.1/api/generate", "127.0.0.1|80|/api/generate|generate"},
      {"http://[::1]:8080/v1/chat/completions", "::1|8080|/v1/chat/completions|chat"},
      {"http://127.0.0.1:8080/chat/completions", "127.0.0.1|8080|/chat/completions|chat"},
      {"http://127.0.0.1:+8080/api/generate?x=1#top", "127.0.0.1|8080|/api/generate|generate"},
      {"https://127.0.0.1/api/generate", "The model address must start with http://. " + hint},
      {"HTTP://127.0.0.1/api/generate", "The model address must start with http://. " + hint},
      {"http://me@127.0.0.1/api/generate", "That isn't a usable address. " + hint},
      {"http://[::1/api/generate", "That isn't a usable address. " + hint},
      {"http://192.168.1.5/api/generate",
       "Marlow only talks to a model running on this computer, so private mode stays private. " +
           hint},
      {"http://:8080/api/generate",
       "Marlow only talks to a model running on this computer, so private mode stays private. " +
           hint},
      {"http://127.0.0.1:99999/api/generate", "The port in that address isn't a number. " + hint},
      {"http://127.0.0.1:-1/api/generate", "The port in that address isn't a number. " + hint},
      {"http://127.0.0.1:/api/generate", "The port in that address isn't a number. " + hint},
      {"http://127.0.0.1:8080", "I don't know that kind of model address. " + hint},
      {"http://127.0.0.1:8080/", "I don't know that kind of model address. " + hint},
  };
  for (const auto& [address, want] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(parsed(address), want);
  }
}

// The bodies are compared as exact text, so a reordered key or an added space fails the test. Keys
// come out sorted at each level, and quotes in the prompt are escaped. Only the generate form
// carries "format" and "stream".
TEST(ModelServerRequest, BodiesKeepKeysInByteOrder) {
  const Endpoint generate{"127.0.0.1", 11434, "/api/generate", false};
  const Endpoint chat{"127.0.0.1", 8080, "/v1/chat/completions", true};
  EXPECT_EQ(
      fin_ai::localmodel::request_body(generate, "llama3.2", "Hi \"you\""),
      R"({"format":"json","model":"llama3.2","options":{"temperature":0},"prompt":"Hi \"you\"","stream":false})");
  EXPECT_EQ(fin_ai::localmodel::request_body(chat, "m", "Hi"),
            R"({"messages":[{"content":"Hi","role":"user"}],"model":"m","temperature":0})");
}

// Runs the two reading steps in the order an exchange needs them: response_body checks the status
// and undoes the framing, then reply_text takes the string out of the JSON. The first error is
// returned as plain text. The path "/x" matches neither known kind, so the chat flag alone has to
// choose the reply form.
std::string body_of(const std::string& raw, bool chat = false) {
  const Endpoint e{"127.0.0.1", 80, "/x", chat};
  auto body = fin_ai::localmodel::response_body(raw);
  if (!body) return body.error();
  auto text = fin_ai::localmodel::reply_text(e, *body);
  return text ? *text : text.error();
}

TEST(ModelServerReply, Cases) {
  // This head gives no length, so everything after the blank line is the body.
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // The chunked rows split {"response":"hi"} into pieces of 5, 10 and 2 bytes: {"res is 5,
  // ponse":"hi is 10 (A or a in hex) and "} is 2. An extension after the size, a plus sign and a
  // missing last blank line are accepted, but a body without its zero chunk is unreadable. Any
  // status other than 200 is an error that quotes the status line, even 201 with a valid JSON
  // body.
  const std::pair<std::string, std::string> cases[] = {
      {ok + R"({"response":" {\"a\":1} "})", R"( {"a":1} )"},
      {chunked + "5;ext=1\r\n{\"res\r\nA\r\nponse\":\"hi\r\n2\r\n\"}\r\n0\r\n\r\n", "hi"},
      {chunked + "+5\r\n{\"res\r\na\r\nponse\":\"hi\r\n2\r\n\"}\r\n0\r\n", "hi"},
      {chunked + "5\r\n{\"res\r\n", "The model sent a reply I couldn't read."},
      {chunked + "zz\r\n{\"res\r\n0\r\n\r\n", "The model sent a reply I couldn't read."},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n",
       "The model answered \"HTTP/1.1 500 Internal Server Error\"."},
      {"HTTP/1.1 201 Created\r\n\r\n{}", "The model answered \"HTTP/1.1 201 Created\"."},
      {"HTTP/1.1 200 OK\r\n", "The model sent a reply I couldn't read."},
      {ok + "not json", "The model sent a reply I couldn't read."},
      {ok + R"({"choices":[{"message":{"content":"hi"}}]})",
       "The model's reply had no text in it."},
      {ok + R"({"done":true})", "The model's reply had no text in it."},
  };
  for (const auto& [raw, want] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(body_of(raw), want);
  }
  // This body has no text for a generate endpoint in the table above; with the chat flag set it is
  // read. The last check is the reverse, a generate reply given to a chat endpoint.
  EXPECT_EQ(body_of(ok + R"({"choices":[{"message":{"content":"hi"}}]})", true), "hi");
  EXPECT_EQ(body_of(ok + R"({"choices":[]})", true), "The model's reply had no text in it.");
  EXPECT_EQ(body_of(ok + R"({"response":"hi"})", true), "The model's reply had no text in it.");
}

// Accepts one connection, records the request, answers with `reply`, and then keeps the
// connection open (or closes it) as told.
class ScriptedServer {
 public:
  // The socket is bound and listening before the constructor returns, so a client may connect at
  // once, even if the thread hasn't reached accept yet: the connection waits in the queue.
  ScriptedServer(std::string reply, bool keep_open)
      : reply_(std::move(reply)), keep_open_(keep_open) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the struct leaves the port at 0, which asks the system for any free port, so tests
    // don't compete for a fixed one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    // Reads back the port the system chose; endpoint() hands it to the client.
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because serve() uses listener_ from its first line. The members declared after
    // thread_ are already initialised when the constructor body runs.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters. Setting done_ ends the keep-open loop, and the shutdown wakes a thread
  // still blocked in accept because no client came; without either, join could wait forever. The
  // listener is closed only after the join, so its descriptor can't be reused while the thread
  // still needs it.
  ~ScriptedServer() {
    done_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  // Needs no lock, since port_ is not written again after the constructor.
  Endpoint endpoint(bool chat = false) const {
    return {"127.0.0.1", port_, chat ? "/v1/chat/completions" : "/api/generate", chat};
  }
  // Returns a copy taken under the lock. serve() stores the request before it sends the reply, so
  // a caller that has received the reply sees the whole request here.
  std::string request() {
    const std::lock_guard lock(mutex_);
    return request_;
  }

 private:
  void serve() {
    // Fails when the destructor shuts the listener down before any client has connected; the
    // thread then simply ends.
    const int c = ::accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    std::string got;
    char buf[4096];
    while (true) {
      // The request may arrive in several pieces, so the head is searched for again after each
      // one.
      const auto head = got.find("\r\n\r\n");
      if (head != std::string::npos) {
        const auto at = got.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", so the number starts right after it. The client
        // has to send this header in exactly this spelling.
        const auto length = std::stoul(got.substr(at + 16));
        // The 4 covers the blank line's own bytes. With the head ending at 100 and a length of 50,
        // reading stops at 154 bytes. Waiting for the client to close instead would deadlock, as
        // the client is waiting for the reply.
        if (got.size() >= head + 4 + length) break;
      }
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // The client closed early or the read failed; what has arrived so far is still recorded and
      // answered.
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    {
      // The lock is held for this assignment only, so request() isn't blocked while the reply goes
      // out or the connection is kept open.
      const std::lock_guard lock(mutex_);
      request_ = got;
    }
    ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    while (keep_open_ && !done_) std::this_thread::sleep_for(10ms);
    ::close(c);
  }
  std::string reply_;
  bool keep_open_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  // Atomic because the destructor sets it while the server thread polls it.
  std::atomic<bool> done_{false};
  // Guards request_, which the server thread writes and the test thread reads.
  std::mutex mutex_;
  std::string request_;
};

// Frames the data as one chunk: its size in hex, a line break, the data, a line break. The 28-byte
// JSON used below gets the size line "1C". The zero chunk that ends a body is left to the caller.
std::string fmt_chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zX\r\n", data.size());
  return size + data + "\r\n";
}

// Runs one exchange against a server that lives only for this call, and returns the answer or the
// error text. `io` is the time limit that a silent server runs into; a test that expects the
// time-out passes a short one.
std::string exchange(const std::string& reply, bool keep_open, bool chat = false,
                     std::chrono::milliseconds io = 5s) {
  ScriptedServer server(reply, keep_open);
  const auto r =
      fin_ai::localmodel::complete(server.endpoint(chat), "llama3.2", "Name it", {3s, io});
  return r ? *r : r.error();
}

TEST(ModelServerExchange, StopsAtTheEndOfTheReplyNotAtTheClose) {
  const std::string json = R"({"response":"{\"ok\":true}"})";
  // The limit checked below is 2 seconds for both exchanges together, well under the 5-second
  // default of `io`, so a client that read on until its time-out would fail.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(exchange("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) +
                         "\r\n\r\n" + json,
                     true),
            R"({"ok":true})");
  EXPECT_EQ(exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + fmt_chunk(json) +
                         "0\r\n\r\n",
                     true),
            R"({"ok":true})");
  // Both kept the connection open; the answers came without waiting for a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // With neither a length nor chunks, only the close marks the end of the body, so this server has
  // to close.
  EXPECT_EQ(exchange("HTTP/1.1 200 OK\r\n\r\n" + json, false), R"({"ok":true})");
}

TEST(ModelServerExchange, Failures) {
  // The connection closes after the first chunk, and the half-received body is reported as
  // unreadable.
  EXPECT_EQ(exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"res\r\n", false),
            "The model sent a reply I couldn't read.");
  // The length of 0 ends the reply although the connection stays open, so the status is reported
  // and not a time-out.
  EXPECT_EQ(exchange("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", true),
            "The model answered \"HTTP/1.1 500 Internal Server Error\".");
  EXPECT_EQ(exchange("HTTP/1.1 200 OK\r\n\r\n<html>", false),
            "The model sent a reply I couldn't read.");
  // The server takes the request, sends nothing and holds the connection open until the 300 ms
  // limit passes.
  EXPECT_EQ(exchange("", true, false, 300ms), "The model took too long to answer.");
  // Nothing listens on a port just freed.
  std::uint16_t port = 0;
  {
    ScriptedServer closed("", false);
    // The port number is copied out before the block ends, where the destructor closes the
    // listener.
    port = closed.endpoint().port;
  }
  EXPECT_EQ(
      fin_ai::localmodel::complete({"127.0.0.1", port, "/api/generate", false}, "m", "p").error(),
      "I couldn't reach the model. Is it running?");
}

// Compares the whole request byte for byte: request line, header order, Host with its port, and
// body.
TEST(ModelServerExchange, SendsOneWellFormedRequest) {
  const std::string json = R"({"choices":[{"message":{"content":"hi"}}]})";
  ScriptedServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json,
      true);
  // complete() must have returned before request() is read, because only then is the request sure
  // to be stored.
  ASSERT_EQ(*fin_ai::localmodel::complete(server.endpoint(true), "m", "Hi", {3s, 5s}), "hi");
  // Its size gives the expected Content-Length, so the header and the body are checked against the
  // same text.
  const std::string body =
      R"({"messages":[{"content":"Hi","role":"user"}],"model":"m","temperature":0})";
  EXPECT_EQ(server.request(), "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" +
                                  std::to_string(server.endpoint().port) +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body);
}

}  // namespace

namespace {

// The reply reader checks the whole body as JSON while it takes out the one string it needs.
TEST(ModelServerReply, BodyReading) {
  const Endpoint generate{"127.0.0.1", 80, "/api/generate", false};
  const Endpoint chat{"127.0.0.1", 80, "/v1/chat/completions", true};
  // Calls reply_text directly, without the HTTP head that body_of expects.
  const auto read = [](const Endpoint& e, const std::string& body) {
    const auto r = fin_ai::localmodel::reply_text(e, body);
    return r ? *r : r.error();
  };
  const std::string unreadable = "The model sent a reply I couldn't read.";
  const std::string no_text = "The model's reply had no text in it.";
  const std::pair<std::string, std::string> cases[] = {
      {R"( {"response":"a\"b\\c\/\n\u00e9\ud83d\ude00","done":true,"ctx":[1,-2.5e3,null,{"x":[]}]} )",
       "a\"b\\c/\né😀"},
      {R"({"response":"first","response":"last"})", "last"},
      {R"({"response":"ok"} trailing)", unreadable},
      {R"({"response":"\ud83d"})", unreadable},
      {"{\"response\":\"bad \xff byte\"}", unreadable},
      {"{\"response\":\"raw \x01 control\"}", unreadable},
      {R"({"response":"x",})", unreadable},
      {R"({"response":01})", unreadable},
      {R"({"response":5})", no_text},
      {R"({"nested":{"response":"no"}})", no_text},
      {R"(["response"])", no_text},
  };
  for (const auto& [body, want] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(read(generate, body), want);
  }
  // With several choices the first one is used, unlike repeated keys, where the last wins.
  EXPECT_EQ(
      read(
          chat,
          R"({"choices":[{"message":{"role":"assistant","content":"one"}},{"message":{"content":"two"}}]})"),
      "one");
  // A null content is valid JSON, so the error is the missing text and not an unreadable reply.
  EXPECT_EQ(read(chat, R"({"choices":[{"message":{"content":null}}]})"), no_text);
}

}  // namespace
