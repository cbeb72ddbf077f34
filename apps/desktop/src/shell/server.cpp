// server.cpp: cpp-httplib behind the access checks.
#include "shell/server.hpp"

#include <chrono>
#include <exception>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "shell/access.hpp"

namespace marlow_desktop_lib::shell {

namespace {

constexpr auto keep_alive_every = std::chrono::seconds(15);

bool is_api(const std::string& path) {
  return path == "/events" || path.rfind("/ipc/", 0) == 0;
}

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  const auto found = req.headers.find(name);
  if (found == req.headers.end()) return std::nullopt;
  return std::string_view(found->second);
}

void refuse(httplib::Response& res, int status, const char* text) {
  res.status = status;
  res.set_header("Connection", "close");  // the body of a refused request is never read
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

const Asset* find_asset(std::span<const Asset> assets, std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const Asset& asset : assets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

struct HttpServer::Impl {
  std::span<const Asset> assets;
  InvokeHandler handler;
  EventHub* events;
  std::string token;
  ServerOptions options;
  int port = -1;
  httplib::Server server;
  std::thread listener;

  IpcReply invoke(std::string_view command, std::string args) {
    if (!handler) return tl::unexpected(not_found_message(command));
    auto [responder, answer] = Responder::make();
    bool handled = false;
    try {
      handled = handler(command, std::move(args), std::move(responder));
    } catch (const std::exception& e) {
      return tl::unexpected(fmt::format("The command failed: {}", e.what()));
    } catch (...) {
      return tl::unexpected(std::string("The command failed: an unknown error"));
    }
    if (!handled) return tl::unexpected(not_found_message(command));
    return answer.get();
  }

  void serve_ipc(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& read) {
    std::string body;
    // One buffer of the announced size: an 80 MB statement is not copied while it arrives.
    const auto announced = req.get_header_value<std::uint64_t>("Content-Length");
    if (announced > 0 && announced <= options.max_body) body.reserve(announced);
    const bool complete = read([&](const char* data, std::size_t length) {
      body.append(data, length);
      return true;
    });
    if (!complete) return refuse(res, 400, "Incomplete request body");
    if (body.empty()) body = "{}";
    const IpcReply reply = invoke(req.matches[1].str(), std::move(body));
    res.set_content(answer_json(reply), "application/json");
  }

  void serve_events(httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    auto subscription = events->subscribe();
    res.set_chunked_content_provider(
        "text/event-stream",
        [subscription, opened = false](std::size_t, httplib::DataSink& sink) mutable {
          if (!opened) {
            opened = true;
            static constexpr std::string_view hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          Event event;
          switch (subscription->next(keep_alive_every, event)) {
            case Subscription::Wait::Closed:
              sink.done();
              return true;
            case Subscription::Wait::Timeout: {
              static constexpr std::string_view ping = ": keep-alive\n\n";
              return sink.write(ping.data(), ping.size());
            }
            case Subscription::Wait::Event: {
              const std::string frame = sse_frame(event);
              return sink.write(frame.data(), frame.size());
            }
          }
          return false;
        });
  }

  void serve_file(const httplib::Request& req, httplib::Response& res) {
    const Asset* asset = find_asset(assets, req.path);
    if (asset == nullptr) return refuse(res, 404, "Not found");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(asset->bytes.data(), asset->bytes.size(), std::string(asset->media_type));
  }

  void route() {
    const std::size_t threads = options.threads;
    // httplib takes ownership of the queue it is given.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_payload_max_length(options.max_body);
    // An answer goes out as headers and body in two writes; without this the second waits for
    // the page's delayed acknowledgement of the first, tens of milliseconds per command.
    server.set_tcp_nodelay(true);
    server.set_default_headers({{"Content-Security-Policy", std::string(content_security_policy)}});
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      const RequestFacts facts{
          .host_count = req.get_header_value_count("Host"),
          .host = header(req, "Host").value_or(""),
          .origin = header(req, "Origin"),
          .authorization = header(req, "Authorization"),
          .needs_token = is_api(req.path),
      };
      switch (check_access(facts, port, token)) {
        case Access::Allowed:
          return httplib::Server::HandlerResponse::Unhandled;
        case Access::Unauthorized:
          refuse(res, 401, "Unauthorized");
          break;
        case Access::Forbidden:
          refuse(res, 403, "Forbidden");
          break;
      }
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                    std::exception_ptr) { refuse(res, 500, "Internal error"); });
    server.Post(R"(/ipc/(.+))",
                [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& read) { serve_ipc(req, res, read); });
    server.Get("/events",
               [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      serve_file(req, res);
    });
  }
};

HttpServer::HttpServer(std::span<const Asset> assets, InvokeHandler handler, EventHub& events,
                       std::string token, ServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->assets = assets;
  impl_->handler = std::move(handler);
  impl_->events = &events;
  impl_->token = std::move(token);
  impl_->options = options;
  impl_->route();
}

HttpServer::~HttpServer() {
  stop();
}

tl::expected<void, std::string> HttpServer::start() {
  const int port = impl_->server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return tl::unexpected(std::string("could not listen on 127.0.0.1"));
  impl_->port = port;
  impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
  return {};
}

void HttpServer::stop() {
  if (!impl_ || !impl_->listener.joinable()) return;
  impl_->events->close();
  impl_->server.stop();
  impl_->listener.join();
}

int HttpServer::port() const {
  return impl_->port;
}

const std::string& HttpServer::token() const {
  return impl_->token;
}

std::string HttpServer::page_address() const {
  return fmt::format("http://127.0.0.1:{}/#token={}", impl_->port, impl_->token);
}

}  // namespace marlow_desktop_lib::shell
