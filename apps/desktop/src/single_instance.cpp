// single_instance.cpp: the lock, the socket, and the hand-over message.
//
// The message is a 4-byte little-endian length and {"args":[…],"cwd":"…"}; the running copy
// answers one byte once the callback has the arguments.
#include "single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"
#include "fin_core/result.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t max_message = 1 << 20;
constexpr auto answer_wait = 5s;
// A peer has this long to send its whole message; at most this many are heard at once, and one
// more closes the one that waited longest. So idle peers never hold up a real hand-over.
constexpr auto message_wait = 2s;
constexpr std::size_t max_peers = 16;

std::string os_error() {
  return std::strerror(errno);
}

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// FNV-1a, 64 bits: stable across builds and versions, so every copy finds the same name.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

tl::expected<sockaddr_un, std::string> address_of(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket.string();
  if (text.size() >= sizeof address.sun_path) {
    return tl::unexpected(fmt::format("the socket path {} is too long", text));
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

void set_timeout(int fd, std::chrono::seconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count());
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool send_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool receive_all(int fd, char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::recv(fd, data, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// The peer runs as this user (the folder is private too, but a check costs nothing).
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

std::string message_for(const std::vector<std::string>& args) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  fin_core::json::OrderedJson message = {{"args", args},
                                         {"cwd", ec ? std::string() : cwd.string()}};
  const std::string body = fin_core::json::write(message);
  std::string framed(4, '\0');
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return framed + body;
}

// Sends the arguments to the running copy and waits for its answer. False: nobody listens.
bool hand_over(const fs::path& socket, const std::string& message) {
  auto address = address_of(socket);
  if (!address) return false;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return false;
  if (!same_user(fd.get())) return false;
  set_timeout(fd.get(), answer_wait);
  char answer = 0;
  return send_all(fd.get(), message.data(), message.size()) && receive_all(fd.get(), &answer, 1);
}

// The hand-over in `bytes` once it has all arrived: none while it is incomplete, an empty
// `args` list inside when it can never read (too long, or not the message).
struct Message {
  std::vector<std::string> args;
  std::string cwd;
  bool valid = false;
};
std::optional<Message> message_in(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  if (size > max_message) return Message{};
  if (bytes.size() < 4 + std::size_t{size}) return std::nullopt;
  const auto parsed = fin_core::json::parse(bytes.substr(4, size));
  if (!parsed || !parsed->is_object()) return Message{};
  const auto args = parsed->find("args");
  const auto cwd = parsed->find("cwd");
  if (args == parsed->end() || !args->is_array() || cwd == parsed->end() || !cwd->is_string()) {
    return Message{};
  }
  Message message;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return Message{};
    message.args.push_back(arg.get<std::string>());
  }
  message.cwd = cwd->get<std::string>();
  message.valid = true;
  return message;
}

}  // namespace

std::string SingleInstance::name_for(const fs::path& data_folder) {
  std::error_code ec;
  fs::path absolute = fs::weakly_canonical(fs::absolute(data_folder, ec), ec);
  if (ec) absolute = data_folder.lexically_normal();
  return fmt::format("marlow-{:016x}", fnv1a(absolute.string()));
}

tl::expected<fs::path, std::string> SingleInstance::folder(const fs::path& data_folder) {
  // The runtime folder only when it is plainly this user's alone; otherwise the data folder,
  // which is private too. Never a shared folder such as /tmp, where another user could take
  // the name first.
  if (auto runtime = paths::runtime_folder()) {
    struct stat info {};
    if (::stat(runtime->c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
      return *runtime;
    }
  }
  if (auto made = paths::make_private_folder(data_folder); !made) {
    return tl::unexpected(fmt::format("cannot create {}: {}", data_folder.string(), made.error()));
  }
  return data_folder;
}

tl::expected<SingleInstance::Outcome, std::string> SingleInstance::acquire(
    const fs::path& data_folder, const std::vector<std::string>& args, Callback on_second_start) {
  MARLOW_ASSIGN_OR_RETURN(auto where, folder(data_folder));
  const std::string name = name_for(data_folder);
  const fs::path lock_path = where / (name + ".lock");
  const fs::path socket_path = where / (name + ".sock");
  auto opened =
      fin_core::file_io::open_for_writing(lock_path, fin_core::file_io::WriteOpen::read_write);
  if (!opened)
    return tl::unexpected(fmt::format("cannot open {}: {}", lock_path.string(), opened.error()));
  Fd lock(opened->release());
  const std::string message = message_for(args);
  // A running copy may still be starting (locked, not yet listening), or just ending.
  const auto give_up = std::chrono::steady_clock::now() + answer_wait;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return tl::unexpected(fmt::format("cannot lock {}: {}", lock_path.string(), os_error()));
    }
    if (hand_over(socket_path, message)) return Outcome(HandedOver{});
    if (std::chrono::steady_clock::now() > give_up) {
      return tl::unexpected(
          std::string("another copy of Marlow runs on this data folder but does not answer"));
    }
    std::this_thread::sleep_for(50ms);
  }

  MARLOW_ASSIGN_OR_RETURN(auto address, address_of(socket_path));
  // Left behind by a copy that ended without cleaning up.
  (void)fin_core::file_io::remove_file(socket_path);
  // Non-blocking: the listening thread takes every waiting peer, then goes back to poll.
  Fd listen_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listen_fd.get() < 0)
    return tl::unexpected(fmt::format("cannot make a socket: {}", os_error()));
  if (::bind(listen_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return tl::unexpected(fmt::format("cannot listen on {}: {}", socket_path.string(), os_error()));
  fin_core::file_io::restrict_to_owner(socket_path);
  if (::listen(listen_fd.get(), SOMAXCONN) != 0) {
    return tl::unexpected(fmt::format("cannot listen on {}: {}", socket_path.string(), os_error()));
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    return tl::unexpected(fmt::format("cannot make a pipe: {}", os_error()));
  }
  return Outcome(std::make_unique<SingleInstance>(Key(), lock.release(), listen_fd.release(), wake,
                                                  socket_path, std::move(on_second_start)));
}

SingleInstance::SingleInstance(Key, int lock_fd, int listen_fd, const int wake[2], fs::path socket,
                               Callback callback)
    : lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      wake_{wake[0], wake[1]},
      socket_(std::move(socket)),
      callback_(std::move(callback)),
      listener_([this] { serve(); }) {}

SingleInstance::~SingleInstance() {
  const char stop = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stop, 1);
  listener_.join();
  (void)fin_core::file_io::remove_file(socket_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::close(listen_fd_);
  ::close(lock_fd_);
}

void SingleInstance::serve() {
  // Every peer at once, each with its deadline: a hand-over never queues behind a slow one.
  struct Peer {
    Fd fd;
    std::string got;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<Peer> peers;  // oldest first
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(peers, [now](const Peer& peer) { return peer.until <= now; });
    std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    int timeout = -1;
    for (const Peer& peer : peers) {
      watched.push_back({peer.fd.get(), POLLIN, 0});
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(peer.until - now).count();
      timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      std::this_thread::sleep_for(100ms);
      continue;
    }
    if (watched[0].revents != 0) return;
    for (std::size_t i = peers.size(); i-- > 0;) {
      if (watched[i + 2].revents == 0) continue;
      Peer& peer = peers[i];
      char buffer[4096];
      const ssize_t n = ::recv(peer.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      bool done = n <= 0;
      if (!done) {
        peer.got.append(buffer, static_cast<std::size_t>(n));
        if (auto message = message_in(peer.got)) {
          done = true;
          if (message->valid && callback_) {
            callback_(std::move(message->args), std::move(message->cwd));
            const char answer = 1;
            (void)::send(peer.fd.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          }
        }
      }
      if (done) peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (watched[1].revents != 0) {
      for (;;) {
        Fd peer(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.get() < 0) {
          if (errno == EMFILE || errno == ENFILE) {
            // Out of descriptors: the peer that waited longest makes room, or we wait a moment.
            if (peers.empty())
              std::this_thread::sleep_for(100ms);
            else
              peers.erase(peers.begin());
          }
          break;
        }
        if (!same_user(peer.get())) continue;
        if (peers.size() >= max_peers) peers.erase(peers.begin());
        peers.push_back({std::move(peer), {}, std::chrono::steady_clock::now() + message_wait});
      }
    }
  }
}

}  // namespace marlow_desktop_lib
