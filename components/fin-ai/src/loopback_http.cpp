// loopback_http.cpp: sockets with poll-based limits, and the response framing both clients use.
#include "loopback_http.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "fin_core/text.hpp"

namespace fin_ai::loopback_http {

using Ms = std::chrono::milliseconds;

namespace {

// Opens non-blocking TCP connections to loopback addresses and reads HTTP responses from them,
// with a time limit on each wait. A socket call is tried first, and poll is used when it would
// block; on reads a cancel flag can break in. The head of a response tells how its body is framed:
// by chunks, by length or by the close of the connection. The framing functions work on plain
// bytes without a socket, so a caller can also collect a response itself and examine it with them.
bool is_loopback(const sockaddr* a) {
  if (a->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (a->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

// Waits for `events` on `fd` at most `limit`, in slices so a cancel flag is seen.
tl::expected<void, Fail> wait_for(int fd, short events, Ms limit, const std::atomic<bool>* cancel) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Comes before the time check, so a wait that was cancelled and has also run out is reported
    // as cancelled.
    if (cancel != nullptr && cancel->load()) return tl::unexpected(Fail::Cancelled);
    const auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return tl::unexpected(Fail::Timeout);
    pollfd p{fd, events, 0};
    // With a cancel flag and 250 ms left, the waits are 100, 100 and 50 ms; without one, a single
    // wait covers the whole time.
    const int slice =
        static_cast<int>(std::min<long long>(left.count(), cancel ? 100 : left.count()));
    const int r = ::poll(&p, 1, slice);
    // poll also returns for an error or a hang-up; the caller's next socket call finds out which
    // it was. A result of 0, or a signal, goes round again with the same deadline.
    if (r > 0) return {};
    if (r < 0 && errno != EINTR) return tl::unexpected(Fail::Read);
  }
}

}  // namespace

// Tries the resolved addresses in order and returns the first that connects. The limit holds for
// each address, so a host with two silent ones can take twice as long.
tl::expected<Connection, Fail> Connection::open(const std::string& host, std::uint16_t port,
                                                Ms connect_limit) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return tl::unexpected(Fail::Connect);
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // Judges the address and not the name, so a host that resolves to another machine is never
    // contacted.
    if (!is_loopback(a->ai_addr)) continue;
    const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    // Owns the descriptor from here on, so each continue below closes it.
    Connection c(fd);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return c;
    if (errno != EINPROGRESS || !wait_for(fd, POLLOUT, connect_limit, nullptr)) continue;
    // A socket turns writable when connecting fails as well; SO_ERROR holds the real result.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) return c;
  }
  return tl::unexpected(Fail::Connect);
}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

tl::expected<void, Fail> Connection::write_all(std::string_view bytes, Ms limit) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error code; without it SIGPIPE
    // could end the program.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The limit starts again at each wait. Running out of time is reported as Write, not as
      // Timeout.
      if (!wait_for(fd_, POLLOUT, limit, nullptr)) return tl::unexpected(Fail::Write);
      continue;
    }
    return tl::unexpected(Fail::Write);
  }
  return {};
}

// Returns as soon as some bytes are there, and 0 when the other side has closed. The size must be
// above zero, or the result would look like a close.
tl::expected<std::size_t, Fail> Connection::read_some(char* buffer, std::size_t size, Ms limit,
                                                      const std::atomic<bool>* cancel) {
  while (true) {
    // Looked at before every read too, so a reply that streams without pause can be cancelled.
    if (cancel != nullptr && cancel->load()) return tl::unexpected(Fail::Cancelled);
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return tl::unexpected(Fail::Read);
    if (auto ready = wait_for(fd_, POLLIN, limit, cancel); !ready)
      return tl::unexpected(ready.error());
  }
}

// Gives the offset of the first body byte, just past the blank line, or none while the head is
// incomplete.
std::optional<std::size_t> head_end(std::string_view raw) {
  const auto at = raw.find("\r\n\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  return at + 4;
}

Head parse_head(std::string_view head) {
  Head h;
  const std::string text = fin_core::text::valid_utf8(head);
  const auto first = text.find('\n');
  h.status_line = text.substr(0, first);
  if (!h.status_line.empty() && h.status_line.back() == '\r') h.status_line.pop_back();
  const auto space = h.status_line.find(' ');
  // atoi stops at the first character that isn't a digit, so "200 OK" gives 200.
  if (space != std::string::npos) h.status = std::atoi(h.status_line.c_str() + space + 1);
  std::size_t pos = first == std::string::npos ? text.size() : first + 1;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = fin_core::text::ascii_lower(line.substr(0, colon));
    const std::string value =
        fin_core::text::ascii_lower(fin_core::text::trim(line.substr(colon + 1)));
    if (name == "transfer-encoding" && value.find("chunked") != std::string::npos) h.chunked = true;
    if (name == "content-length") {
      char* stop = nullptr;
      const auto v = std::strtoull(value.c_str(), &stop, 10);
      // The whole value must be a number: "12abc" or an empty value leaves the length unset.
      if (stop != value.c_str() && *stop == '\0') h.content_length = v;
    }
  }
  return h;
}

// Decodes the complete chunks at the start of body and sets consumed to where the last of them
// ends, so a caller can drop that much and go on later. For "5\r\nhello\r\n0\r\n" it appends
// "hello", moves to offset 10, reads the zero size and returns Done with 13 consumed. With out
// null it just measures.
ChunkScan scan_chunks(std::string_view body, std::string* out) {
  ChunkScan scan;
  std::size_t pos = 0;
  while (body.size() - pos > 1) {
    const auto crlf = body.find("\r\n", pos);
    if (crlf == std::string_view::npos) return scan;  // the size line is still coming
    std::string_view line = body.substr(pos, crlf - pos);
    if (fin_core::text::valid_utf8(line) != line)
      return {ChunkScan::State::Malformed, scan.consumed};
    // Drops a chunk extension: "1a;x=y" leaves "1a", a size of 26.
    line = line.substr(0, line.find(';'));
    line = fin_core::text::trim_view(line);
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);
    // Fifteen hex digits are 60 bits, so neither the size nor size + 2 can overflow.
    if (line.empty() || line.size() > 15) return {ChunkScan::State::Malformed, scan.consumed};
    std::uint64_t size = 0;
    for (const char c : line) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return {ChunkScan::State::Malformed, scan.consumed};
      size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    const std::size_t data = crlf + 2;
    if (size == 0) return {ChunkScan::State::Done, data};
    // Waits for the data and the line end after it, so a chunk is taken whole or not at all.
    if (body.size() - data < size + 2) return scan;
    if (out != nullptr) out->append(body.substr(data, size));
    pos = data + size + 2;
    scan.consumed = pos;
  }
  return scan;
}

// Reads the head, then passes the body to on_body piece by piece until the framing says it is
// complete. The limit applies to each read, not to the whole response, and cap counts decoded body
// bytes.
tl::expected<Head, Fail> read_response(Connection& connection, Ms read_limit,
                                       const std::atomic<bool>* cancel, std::size_t cap,
                                       const std::function<void(std::string_view)>& on_body) {
  std::string raw;
  char buffer[65536];
  std::optional<Head> head;
  std::size_t body_seen = 0;
  const auto more = [&]() -> tl::expected<std::size_t, Fail> {
    auto n = connection.read_some(buffer, sizeof buffer, read_limit, cancel);
    if (n && *n > 0) raw.append(buffer, *n);
    return n;
  };
  while (!head) {
    auto n = more();
    if (!n) return tl::unexpected(n.error());
    if (*n == 0) return tl::unexpected(Fail::Malformed);
    if (const auto end = head_end(raw)) {
      head = parse_head(std::string_view(raw).substr(0, *end));
      // The read that finished the head may have brought part of the body; that part stays in raw
      // and is handled before the next read.
      raw.erase(0, *end);
    } else if (raw.size() > 65536) {
      return tl::unexpected(Fail::Malformed);
    }
  }
  const auto deliver = [&](std::string_view piece) -> bool {
    body_seen += piece.size();
    // Counted before it is delivered, so the piece that would cross the cap is not passed on.
    if (body_seen > cap) return false;
    if (!piece.empty()) on_body(piece);
    return true;
  };
  while (true) {
    if (head->chunked) {
      std::string data;
      const auto scan = scan_chunks(raw, &data);
      if (scan.state == ChunkScan::State::Malformed || !deliver(data))
        return tl::unexpected(Fail::Malformed);
      // Leaves just the unfinished chunk, so the next scan starts at a size line again.
      raw.erase(0, scan.consumed);
      if (scan.state == ChunkScan::State::Done) return *head;
    } else if (head->content_length) {
      // With a length of 10 and 4 bytes seen, at most 6 more are delivered; anything beyond is
      // left alone. A length of 0 ends here without another read.
      const std::size_t want = static_cast<std::size_t>(*head->content_length) - body_seen;
      const std::string_view piece = std::string_view(raw).substr(0, want);
      if (!deliver(piece)) return tl::unexpected(Fail::Malformed);
      raw.erase(0, piece.size());
      if (body_seen == *head->content_length) return *head;
    } else {
      if (!deliver(raw)) return tl::unexpected(Fail::Malformed);
      raw.clear();
    }
    auto n = more();
    if (!n) return tl::unexpected(n.error());
    if (*n == 0) {
      // With framing, a close at this point means the body was cut short; without it, the close is
      // the end of the body.
      if (head->chunked || head->content_length) return tl::unexpected(Fail::Malformed);
      return *head;
    }
  }
}

}  // namespace fin_ai::loopback_http
