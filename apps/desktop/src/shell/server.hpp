// server.hpp: the shell's HTTP server on 127.0.0.1: the page bundle, the IPC commands and the
// event stream.
//
//   GET  /, /index.html, /assets/...   the embedded bundle (Host and Origin checks only: a browser
//                                      cannot send the token with a page load)
//   POST /ipc/<command>                body: the JSON arguments; answer: {"ok":…} (see ipc.hpp)
//                                      or, with Content-Type application/octet-stream, a file's
//                                      bytes raw (the parameter `bytes`) and the other arguments
//                                      as percent-encoded JSON in the header Marlow-Args
//   GET  /events                       text/event-stream of page events
//
// Every answer carries the page's content security policy and no cross-origin header.
//
// One I/O thread serves every connection, event stream and transfer; a connection costs a
// socket, not a thread, until its whole request has arrived and passed the access checks. Only
// then does a command thread run the command. So a peer without the token can hold no command
// thread, however slowly it sends or however many connections it opens.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shell/assets.hpp"
#include "shell/events.hpp"
#include "shell/ipc.hpp"

namespace marlow_desktop_lib::shell {

// Everything from the page's own origin; style sheets also inline; images also as data URLs;
// connections to its own origin, where the commands and events are.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'";

struct ServerOptions {
  // Threads that run commands; a quick command holds one while it runs, also while it waits
  // for a reader of the books. More than the page's callers at once, so a quick read never
  // queues for a thread behind slow reads that all wait for readers.
  std::size_t threads = 64;
  // The largest bodies: a file sent raw, and JSON arguments (a file as a JSON list of numbers
  // takes about four bytes of text per byte, and far more once parsed).
  std::size_t max_raw_body = std::size_t{256} << 20;
  std::size_t max_json_body = std::size_t{96} << 20;
  // The request line and header fields together, and how many fields; beyond either the
  // answer is 431 and the connection closes.
  std::size_t max_head = std::size_t{32} << 10;
  std::size_t max_fields = 100;
  // The whole head must arrive within this of the connection opening, or of the previous
  // answer on a kept-alive connection; else the connection closes.
  std::chrono::milliseconds head_deadline = std::chrono::seconds(10);
  // Connections waiting for a head at once; one more closes the one that waited longest.
  std::size_t max_waiting = 128;
  // Bodies above `large_body` bytes: at most `large_at_once` are read or served at a time, the
  // later ones wait their turn in order (imports take turns on the books anyway).
  std::size_t large_body = std::size_t{1} << 20;
  std::size_t large_at_once = 1;
  // Open event streams; one more ends the oldest (the page opens a new one when it needs it).
  std::size_t max_streams = 64;
  // Reading one body, writing one answer or one event.
  std::chrono::milliseconds transfer_deadline = std::chrono::seconds(120);
  // A comment line on an event stream that has been quiet this long.
  std::chrono::milliseconds keep_alive_every = std::chrono::seconds(15);
};

class HttpServer {
 public:
  HttpServer(std::span<const Asset> assets, InvokeHandler handler, EventHub& events,
             std::string token, ServerOptions options = {});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();  // stops

  // Binds 127.0.0.1 at a free port and serves on a thread of its own.
  [[nodiscard]] tl::expected<void, std::string> start();
  // Ends the event streams, closes every connection and runs the commands already received.
  void stop();

  int port() const;
  const std::string& token() const;
  // "http://127.0.0.1:<port>/#token=<token>": the page takes the token from the fragment.
  std::string page_address() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marlow_desktop_lib::shell
