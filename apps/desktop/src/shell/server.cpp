// server.cpp: the loopback HTTP server over Boost.Beast, behind the access checks.
//
// Everything that touches a socket runs on the one I/O thread, so the state below needs no lock;
// commands run on the command threads and hand their answer back to the I/O thread.
#include "shell/server.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "shell/access.hpp"
#include "shell/worker_pool.hpp"

namespace marlow_desktop_lib::shell {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;  // NOLINT(readability-identifier-naming): asio's own name

namespace {

// A closing connection reads what its peer still sends for this long, and at most this much.
constexpr auto linger_deadline = std::chrono::seconds(2);
constexpr std::size_t linger_bytes = std::size_t{256} << 10;
constexpr std::string_view raw_media_type = "application/octet-stream";
constexpr std::string_view raw_args_header = "Marlow-Args";

std::string_view view(beast::string_view text) {
  return {text.data(), text.size()};
}

beast::string_view beast_view(std::string_view text) {
  return {text.data(), text.size()};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences become their byte; anything else, a broken sequence included, stays as it is.
// A plus sign stays a plus sign.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "application/json; charset=utf-8" → "application/json", lower-cased.
std::string media_type(std::string_view content_type) {
  std::string type(content_type.substr(0, content_type.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

bool is_api(const std::string& path) {
  return path == "/events" || path.rfind("/ipc/", 0) == 0;
}

bool is_parse_error(const beast::error_code& ec) {
  return ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

const Asset* find_asset(std::span<const Asset> assets, std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const Asset& asset : assets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

namespace {

class Connection;

// What every connection shares: the settings, the handler, and the I/O thread's bookkeeping.
// Connections refer to it plainly; it outlives them (they live in its I/O context, or in an
// answer on its way, which holds the core).
struct Core : std::enable_shared_from_this<Core> {
  std::span<const Asset> assets;
  InvokeHandler handler;
  EventHub* events = nullptr;
  std::string token;
  ServerOptions options;
  int port = -1;
  WorkerPool* commands = nullptr;  // the server's; outlives the I/O thread's run

  bool stopping = false;
  std::unordered_set<Connection*> open;
  std::list<Connection*> waiting;  // for a head, longest first
  std::list<Connection*> streams;  // oldest first
  std::size_t large_running = 0;
  std::deque<std::function<void()>> large_queue;

  // Last, so it is destroyed first: connections still queued in it may end while the
  // bookkeeping above exists.
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  net::steady_timer accept_pause{io};

  void accept();
  void on_accept(beast::error_code ec, tcp::socket socket);
  void shut();

  // A connection starts waiting for a head; the one that waited longest makes room.
  std::list<Connection*>::iterator start_waiting(Connection* connection);
  // Makes room for one more event stream.
  void make_room_for_stream();

  // Runs `start` once a large body may be read: now, or when an earlier one is done.
  void admit_large(std::function<void()> start);
  void release_large();
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Core& core, tcp::socket socket)
      : core_(core), stream_(std::move(socket)), buffer_(core.options.max_head + (64 << 10)) {
    core_.open.insert(this);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    core_.open.erase(this);
    if (holds_large_) core_.release_large();
  }

  void start() { read_head(); }

  // Closes the socket; whatever is under way ends with an error and the connection goes away.
  void close() {
    stop_waiting();
    if (streaming_) {
      streaming_ = false;
      core_.streams.erase(stream_place_);
      ping_.cancel();
      if (subscription_) subscription_->on_ready(nullptr);
    }
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  // The command's answer, on the I/O thread.
  void answer(const IpcReply& reply) {
    if (holds_large_) {
      holds_large_ = false;
      core_.release_large();
    }
    http::response<http::string_body> res{http::status::ok, version_};
    res.set(http::field::content_type, "application/json");
    res.body() = answer_json(reply);
    res.prepare_payload();
    send(std::move(res), keep_alive_);
  }

  // A value answered in blocks, on the I/O thread: sent as they are, between the answer's
  // opening and its closing brace, without joining them.
  void answer_blocks(std::vector<std::string> blocks) {
    if (holds_large_) {
      holds_large_ = false;
      core_.release_large();
    }
    static constexpr std::string_view open = R"({"ok":true,"value":)";
    static constexpr std::string_view close = "}";
    auto parts = std::make_shared<std::vector<std::string>>(std::move(blocks));
    std::vector<net::const_buffer> body;
    body.reserve(parts->size() + 2);
    body.emplace_back(open.data(), open.size());
    std::size_t length = open.size() + close.size();
    for (const auto& block : *parts) {
      body.emplace_back(block.data(), block.size());
      length += block.size();
    }
    body.emplace_back(close.data(), close.size());
    auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, version_);
    res->set(http::field::content_type, "application/json");
    res->set("Content-Security-Policy", std::string(content_security_policy));
    res->keep_alive(keep_alive_);
    res->content_length(length);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*res);
    const bool keep_alive = keep_alive_;
    stream_.expires_after(core_.options.transfer_deadline);
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), res, serializer, parts, body = std::move(body), keep_alive](
            beast::error_code ec, std::size_t) {
          if (ec) return self->close();
          net::async_write(self->stream_, body,
                           [self, parts, keep_alive](beast::error_code ec, std::size_t) {
                             if (ec) return self->close();
                             if (keep_alive) return self->read_head();
                             self->finish();
                           });
        });
  }

  // Sends what the event stream has queued (on the I/O thread).
  void pump();

 private:
  void read_head();
  void on_head(beast::error_code ec);
  void route(const http::request<http::empty_body>& req, const std::string& path);
  void serve_file(const std::string& path, bool head_only);
  void serve_ipc(const http::request<http::empty_body>& req, std::string command);
  template <class Body>
  void read_body(std::string command, std::string args, bool raw);
  void run_command(std::string command, IpcArgs args);
  void serve_events();
  void write_chunk(std::string text);
  void end_stream();
  void ping_later();

  void send(http::response<http::string_body> res, bool keep_alive);
  void refuse(http::status status, const char* text);
  // Stops sending, reads what the peer still sends for a moment, then closes: closing with
  // unread data would reset the connection and could lose the answer on its way.
  void finish();
  void drain();

  void stop_waiting() {
    if (!waiting_) return;
    waiting_ = false;
    core_.waiting.erase(waiting_place_);
  }

  Core& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> head_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool expects_continue_ = false;
  bool waiting_ = false;
  std::list<Connection*>::iterator waiting_place_;
  bool holds_large_ = false;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;

  // An event stream.
  bool streaming_ = false;
  bool writing_ = false;
  bool ending_ = false;
  std::list<Connection*>::iterator stream_place_;
  std::shared_ptr<Subscription> subscription_;
  std::string pending_;  // written when the current write is done
  net::steady_timer ping_{stream_.get_executor()};
};

void Core::accept() {
  acceptor.async_accept(
      [this](beast::error_code ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
}

void Core::on_accept(beast::error_code ec, tcp::socket socket) {
  if (stopping || ec == net::error::operation_aborted) return;
  if (ec) {
    // Out of descriptors, most likely: give up the connection that waited longest, and try
    // again shortly rather than at once.
    if (!waiting.empty()) waiting.front()->close();
    accept_pause.expires_after(std::chrono::milliseconds(50));
    accept_pause.async_wait([this](beast::error_code wait) {
      if (!wait && !stopping) accept();
    });
    return;
  }
  beast::error_code ignored;
  // An answer goes out as head and body; without this the body waits for the peer's delayed
  // acknowledgement of the head, tens of milliseconds per command.
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<Connection>(*this, std::move(socket))->start();
  accept();
}

void Core::shut() {
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  accept_pause.cancel();
  // close() takes a connection out of the lists, so work on a copy.
  const std::vector<Connection*> all(open.begin(), open.end());
  for (Connection* connection : all) connection->close();
  large_queue.clear();
  io.stop();
}

std::list<Connection*>::iterator Core::start_waiting(Connection* connection) {
  while (waiting.size() >= options.max_waiting && !waiting.empty()) waiting.front()->close();
  return waiting.insert(waiting.end(), connection);
}

void Core::make_room_for_stream() {
  while (streams.size() >= options.max_streams && !streams.empty()) streams.front()->close();
}

void Core::admit_large(std::function<void()> start) {
  if (large_running < options.large_at_once) {
    ++large_running;
    start();
  } else {
    large_queue.push_back(std::move(start));
  }
}

void Core::release_large() {
  --large_running;
  if (stopping) return;
  while (large_running < options.large_at_once && !large_queue.empty()) {
    auto next = std::move(large_queue.front());
    large_queue.pop_front();
    ++large_running;
    next();
  }
}

void Connection::read_head() {
  head_.emplace();
  head_->header_limit(static_cast<std::uint32_t>(core_.options.max_head));
  // The announced length is checked against the limit of its kind once the head is read.
  head_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(core_.options.head_deadline);
  waiting_place_ = core_.start_waiting(this);
  waiting_ = true;
  http::async_read_header(
      stream_, buffer_, *head_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
}

void Connection::on_head(beast::error_code ec) {
  stop_waiting();
  if (ec == http::error::header_limit)
    return refuse(http::status::request_header_fields_too_large, "Request header too large");
  if (is_parse_error(ec)) return refuse(http::status::bad_request, "Bad request");
  if (ec) return close();  // timed out, closed or reset: nobody to answer
  const auto& req = head_->get();
  version_ = req.version();
  if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) > core_.options.max_fields) {
    return refuse(http::status::request_header_fields_too_large, "Too many header fields");
  }
  const std::string_view target = view(req.target());
  const std::string path = percent_decoded(target.substr(0, target.find('?')));

  const auto field = [&req](http::field name) -> std::optional<std::string_view> {
    const auto found = req.find(name);
    if (found == req.end()) return std::nullopt;
    return view(found->value());
  };
  const RequestFacts facts{
      .host_count = req.count(http::field::host),
      .host = field(http::field::host).value_or(""),
      .origin = field(http::field::origin),
      .authorization = field(http::field::authorization),
      .needs_token = is_api(path),
  };
  switch (check_access(facts, core_.port, core_.token)) {
    case Access::Allowed:
      break;
    case Access::Unauthorized:
      return refuse(http::status::unauthorized, "Unauthorized");
    case Access::Forbidden:
      return refuse(http::status::forbidden, "Forbidden");
  }
  // A body this server does not read (any request but a command's) ends the connection after
  // the answer.
  const bool body_follows = head_->chunked() || head_->content_length().value_or(0) > 0;
  keep_alive_ = req.keep_alive() && !body_follows;
  try {
    route(req, path);
  } catch (const std::exception&) {
    refuse(http::status::internal_server_error, "Internal error");
  }
}

void Connection::route(const http::request<http::empty_body>& req, const std::string& path) {
  const http::verb method = req.method();
  if (method == http::verb::post && path.size() > 5 && path.rfind("/ipc/", 0) == 0) {
    return serve_ipc(req, path.substr(5));
  }
  if (method == http::verb::get && path == "/events") return serve_events();
  if (method == http::verb::get || method == http::verb::head) {
    return serve_file(path, method == http::verb::head);
  }
  refuse(http::status::not_found, "Not found");
}

void Connection::serve_file(const std::string& path, bool head_only) {
  const Asset* asset = find_asset(core_.assets, path);
  if (asset == nullptr) return refuse(http::status::not_found, "Not found");
  http::response<http::string_body> res{http::status::ok, version_};
  res.set(http::field::content_type, beast_view(asset->media_type));
  res.set(http::field::cache_control, "no-cache");
  if (head_only) {
    res.content_length(asset->bytes.size());
  } else {
    res.body().assign(asset->bytes.data(), asset->bytes.size());
    res.prepare_payload();
  }
  send(std::move(res), keep_alive_);
}

void Connection::serve_ipc(const http::request<http::empty_body>& req, std::string command) {
  if (head_->chunked()) return refuse(http::status::length_required, "Length required");
  const bool raw = media_type(view(req[http::field::content_type])) == raw_media_type;
  const std::uint64_t length = head_->content_length().value_or(0);
  if (length > (raw ? core_.options.max_raw_body : core_.options.max_json_body)) {
    return refuse(http::status::payload_too_large, "Request body too large");
  }
  expects_continue_ = beast::iequals(req[http::field::expect], "100-continue");
  // The body was read whole or is not there at all: the connection may serve the next request.
  keep_alive_ = req.keep_alive();
  std::string args;
  if (raw) {
    const auto found = req.find(beast_view(raw_args_header));
    if (found != req.end()) args = percent_decoded(view(found->value()));
  }
  auto start = [self = shared_from_this(), command = std::move(command), args = std::move(args),
                raw]() mutable {
    if (raw) {
      self->read_body<http::vector_body<std::uint8_t>>(std::move(command), std::move(args), raw);
    } else {
      self->read_body<http::string_body>(std::move(command), std::move(args), raw);
    }
  };
  if (length <= core_.options.large_body) return start();
  core_.admit_large([self = shared_from_this(), start = std::move(start)]() mutable {
    self->holds_large_ = true;
    start();
  });
}

template <class Body>
void Connection::read_body(std::string command, std::string args, bool raw) {
  // Reads into one buffer of the announced size: an 80 MB body is not copied while it arrives.
  auto parser = std::make_shared<http::request_parser<Body>>(std::move(*head_));
  head_.reset();
  parser->body_limit(raw ? core_.options.max_raw_body : core_.options.max_json_body);
  auto read = [this, self = shared_from_this(), parser, command = std::move(command),
               args = std::move(args), raw]() mutable {
    stream_.expires_after(core_.options.transfer_deadline);
    http::async_read(
        stream_, buffer_, *parser,
        [self = std::move(self), parser, command = std::move(command), args = std::move(args), raw](
            beast::error_code ec, std::size_t) mutable {
          if (is_parse_error(ec)) return self->refuse(http::status::bad_request, "Bad request");
          if (ec) return self->close();
          auto body = std::move(parser->get().body());
          if constexpr (std::is_same_v<Body, http::string_body>) {
            self->run_command(std::move(command), IpcArgs(body.empty() ? "{}" : std::move(body)));
          } else {
            self->run_command(std::move(command), IpcArgs(std::move(args), std::move(body)));
          }
        });
  };
  if (!expects_continue_) return read();
  static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
  stream_.expires_after(core_.options.transfer_deadline);
  net::async_write(stream_, net::buffer(go_on.data(), go_on.size()),
                   [self = shared_from_this(), read = std::move(read)](beast::error_code ec,
                                                                       std::size_t) mutable {
                     if (ec) return self->close();
                     read();
                   });
}

void Connection::run_command(std::string command, IpcArgs args) {
  // The answer comes back to the I/O thread from whichever thread gives it.
  Responder responder = Responder::make(
      [core = core_.shared_from_this(), self = shared_from_this()](IpcReply reply) mutable {
        net::post(core->io,
                  [self = std::move(self), reply = std::move(reply)] { self->answer(reply); });
      },
      [core = core_.shared_from_this(),
       self = shared_from_this()](std::vector<std::string> blocks) mutable {
        net::post(core->io, [self = std::move(self), blocks = std::move(blocks)]() mutable {
          self->answer_blocks(std::move(blocks));
        });
      });
  core_.commands->submit([core = core_.shared_from_this(), command = std::move(command),
                          args = std::move(args), responder = std::move(responder)]() mutable {
    bool handled = false;
    try {
      handled = core->handler && core->handler(command, std::move(args), responder);
    } catch (const std::exception& e) {
      return responder.reject(fmt::format("The command failed: {}", e.what()));
    } catch (...) {
      return responder.reject("The command failed: an unknown error");
    }
    if (!handled) responder.reject(not_found_message(command));
  });
}

void Connection::serve_events() {
  core_.make_room_for_stream();
  stream_place_ = core_.streams.insert(core_.streams.end(), this);
  streaming_ = true;
  stream_.expires_never();
  subscription_ = core_.events->subscribe();

  auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, version_);
  res->set(http::field::content_type, "text/event-stream");
  res->set(http::field::cache_control, "no-store");
  res->set("Content-Security-Policy", std::string(content_security_policy));
  res->keep_alive(false);
  res->chunked(true);
  auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*res);
  writing_ = true;
  stream_.expires_after(core_.options.transfer_deadline);
  http::async_write_header(
      stream_, *serializer,
      [self = shared_from_this(), res, serializer](beast::error_code ec, std::size_t) {
        self->writing_ = false;
        if (ec) return self->close();
        self->pending_ = ": connected\n\n";
        // Events are taken on the I/O thread, woken from whichever thread publishes.
        self->subscription_->on_ready(
            [weak = self->weak_from_this(), core = self->core_.weak_from_this()] {
              if (auto alive = core.lock()) {
                net::post(alive->io, [weak] {
                  if (auto connection = weak.lock()) connection->pump();
                });
              }
            });
        self->ping_later();
        self->pump();
      });
}

void Connection::pump() {
  if (!streaming_ || writing_) return;
  Subscription::Batch batch = subscription_->take();
  std::string frames = std::move(pending_);
  pending_.clear();
  for (const Event& event : batch.events) frames += sse_frame(event);
  if (batch.closed) ending_ = true;
  if (!frames.empty()) return write_chunk(std::move(frames));
  if (ending_) end_stream();
}

void Connection::write_chunk(std::string text) {
  writing_ = true;
  auto owned = std::make_shared<std::string>(std::move(text));
  stream_.expires_after(core_.options.transfer_deadline);
  net::async_write(stream_, http::make_chunk(net::buffer(*owned)),
                   [self = shared_from_this(), owned](beast::error_code ec, std::size_t) {
                     self->writing_ = false;
                     if (ec) return self->close();
                     self->stream_.expires_never();
                     self->pump();
                   });
}

void Connection::end_stream() {
  streaming_ = false;
  core_.streams.erase(stream_place_);
  ping_.cancel();
  subscription_->on_ready(nullptr);
  stream_.expires_after(core_.options.transfer_deadline);
  net::async_write(stream_, http::make_chunk_last(),
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     if (ec) return self->close();
                     self->finish();
                   });
}

void Connection::ping_later() {
  ping_.expires_after(core_.options.keep_alive_every);
  ping_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->streaming_) return;
    // A write under way shows the stream is alive; only a quiet one needs the comment.
    if (!self->writing_) {
      self->pending_ += ": keep-alive\n\n";
      self->pump();
    }
    self->ping_later();
  });
}

void Connection::send(http::response<http::string_body> res, bool keep_alive) {
  res.set("Content-Security-Policy", std::string(content_security_policy));
  res.keep_alive(keep_alive);
  auto message = std::make_shared<http::response<http::string_body>>(std::move(res));
  stream_.expires_after(core_.options.transfer_deadline);
  http::async_write(
      stream_, *message,
      [self = shared_from_this(), message, keep_alive](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        if (keep_alive) return self->read_head();
        self->finish();
      });
}

void Connection::refuse(http::status status, const char* text) {
  http::response<http::string_body> res{status, version_};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.body() = text;
  res.prepare_payload();
  send(std::move(res), false);  // the body of a refused request is never read
}

void Connection::finish() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(linger_deadline);
  drain();
}

void Connection::drain() {
  stream_.async_read_some(net::buffer(scratch_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->drained_ += n;
                            if (ec || self->drained_ > linger_bytes) return self->close();
                            self->drain();
                          });
}

}  // namespace

struct HttpServer::Impl {
  std::shared_ptr<Core> core = std::make_shared<Core>();
  std::unique_ptr<WorkerPool> commands;
  std::thread listener;
};

HttpServer::HttpServer(std::span<const Asset> assets, InvokeHandler handler, EventHub& events,
                       std::string token, ServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  Core& core = *impl_->core;
  core.assets = assets;
  core.handler = std::move(handler);
  core.events = &events;
  core.token = std::move(token);
  core.options = options;
  impl_->commands = std::make_unique<WorkerPool>(std::max<std::size_t>(options.threads, 1));
  core.commands = impl_->commands.get();
}

HttpServer::~HttpServer() {
  stop();
}

tl::expected<void, std::string> HttpServer::start() {
  Core& core = *impl_->core;
  beast::error_code ec;
  const tcp::endpoint loopback(net::ip::make_address_v4("127.0.0.1"), 0);
  core.acceptor.open(loopback.protocol(), ec);
  if (!ec) core.acceptor.bind(loopback, ec);
  if (!ec) core.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return tl::unexpected(std::string("could not listen on 127.0.0.1"));
  core.port = core.acceptor.local_endpoint().port();
  core.accept();
  impl_->listener = std::thread([&core] { core.io.run(); });
  return {};
}

void HttpServer::stop() {
  if (!impl_ || !impl_->listener.joinable()) return;
  impl_->core->events->close();
  net::post(impl_->core->io, [core = impl_->core.get()] { core->shut(); });
  impl_->listener.join();
  impl_->commands.reset();  // runs the commands already received, then joins
}

int HttpServer::port() const {
  return impl_->core->port;
}

const std::string& HttpServer::token() const {
  return impl_->core->token;
}

std::string HttpServer::page_address() const {
  return fmt::format("http://127.0.0.1:{}/#token={}", impl_->core->port, impl_->core->token);
}

}  // namespace marlow_desktop_lib::shell
