// server.hpp: the shell's HTTP server on 127.0.0.1: the page bundle, the IPC commands and the
// event stream.
//
//   GET  /, /index.html, /assets/...   the embedded bundle (Host and Origin checks only: a browser
//                                      cannot send the token with a page load)
//   POST /ipc/<command>                body: the JSON arguments; answer: {"ok":…} (see ipc.hpp)
//   GET  /events                       text/event-stream of page events
//
// Every answer carries the page's content security policy and no cross-origin header.
#pragma once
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
  std::size_t threads = 32;  // an open event stream holds one for its life
  // The largest request body: a 20,000,000-byte statement arrives as a JSON list of bytes.
  std::size_t max_body = std::size_t{256} << 20;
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
  // Ends the event streams, stops accepting and waits for the requests under way.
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
