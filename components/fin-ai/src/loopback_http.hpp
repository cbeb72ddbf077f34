// loopback_http.hpp: private; plain HTTP/1.1 over TCP to programs on this computer (the
// person's own model server, the started llama.cpp server). Only loopback addresses are ever
// connected to, and every read and write has its own time limit.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_ai::loopback_http {

enum class Fail { Connect, Write, Read, Timeout, Cancelled, Malformed };

class Connection {
 public:
  // Resolves `host` and tries its loopback addresses in order (127.0.0.0/8 and ::1), each for
  // at most `connect_limit`.
  [[nodiscard]] static tl::expected<Connection, Fail> open(const std::string& host,
                                                           std::uint16_t port,
                                                           std::chrono::milliseconds connect_limit);
  Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Connection& operator=(Connection&&) = delete;
  ~Connection();

  [[nodiscard]] tl::expected<void, Fail> write_all(std::string_view bytes,
                                                   std::chrono::milliseconds limit);
  // Waits at most `limit` for bytes; 0 when the peer closed. A set `cancel` (looked at every
  // 100 ms) gives Cancelled.
  [[nodiscard]] tl::expected<std::size_t, Fail> read_some(
      char* buffer, std::size_t size, std::chrono::milliseconds limit,
      const std::atomic<bool>* cancel = nullptr);

 private:
  explicit Connection(int fd) : fd_(fd) {}
  int fd_;
};

struct Head {
  std::string status_line;  // without its CR
  int status = 0;           // 0 when the status line has no number
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
};

// The offset just past the first CR LF CR LF, or none.
std::optional<std::size_t> head_end(std::string_view raw);
Head parse_head(std::string_view head);

// Chunked transfer coding, read as far as it goes. `consumed` counts the bytes of whole chunks
// (and of the final size line once Done); their data is appended to `out` when given.
struct ChunkScan {
  enum class State { NeedMore, Done, Malformed } state = State::NeedMore;
  std::size_t consumed = 0;
};
ChunkScan scan_chunks(std::string_view body, std::string* out);

// Reads one response: the head, then its body framed by Content-Length, by chunks, or by the
// close. Body bytes go to `on_body` as they arrive; over `cap` body bytes is Malformed.
[[nodiscard]] tl::expected<Head, Fail> read_response(
    Connection& connection, std::chrono::milliseconds read_limit, const std::atomic<bool>* cancel,
    std::size_t cap, const std::function<void(std::string_view)>& on_body);

}  // namespace fin_ai::loopback_http
