// run_isolated.cpp: a forked child runs the operation; the parent reads a framed answer
// ("T" or "E", eight bytes of length, the payload) with a wall-clock deadline.
#include "fin_ingest/run_isolated.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <thread>

#include "fin_core/file_io.hpp"

namespace fin_ingest {

namespace {

using Clock = std::chrono::steady_clock;

// Address space in use now; the child's limit is this plus its allowance, so the limit also
// works under sanitizers, which reserve large regions at start.
std::size_t address_space_in_use() {
  const auto statm = fin_core::file_io::read_file("/proc/self/statm", 4096, "too long");
  std::size_t pages = 0;
  if (!statm) return 0;
  const auto [end, ec] = std::from_chars(statm->data(), statm->data() + statm->size(), pages);
  if (ec != std::errc() || end == statm->data()) return 0;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void run_child(int fd, const std::function<GuardedAnswer()>& op,
                            const GuardLimits& limits, std::size_t in_use) {
  // A crash ends the child quietly instead of reaching handlers installed by the parent.
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGXCPU}) ::signal(sig, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const auto cpu = static_cast<rlim_t>(limits.cpu_time.count());
  const rlimit cpu_limit{cpu, cpu + 1};
  ::setrlimit(RLIMIT_CPU, &cpu_limit);
  if (in_use > 0) {
    const auto as = static_cast<rlim_t>(in_use + limits.memory_bytes);
    const rlimit as_limit{as, as};
    ::setrlimit(RLIMIT_AS, &as_limit);
  }
  int status = 1;
  try {
    const GuardedAnswer answer = op();
    const std::string& payload = answer ? *answer : answer.error();
    const char tag = answer ? 'T' : 'E';
    const std::uint64_t size = payload.size();
    char header[9];
    header[0] = tag;
    std::memcpy(header + 1, &size, sizeof size);
    if (write_all(fd, header, sizeof header) && write_all(fd, payload.data(), payload.size()))
      status = 0;
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

// Reads exactly `size` bytes unless the deadline passes or the pipe ends first.
bool read_exact(int fd, char* out, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Waits for the child until the deadline; false when it is still running or cannot be waited for.
bool reap(pid_t pid, Clock::time_point deadline, int& status) {
  while (true) {
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) return true;
    if (waited < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<GuardedAnswer> run_isolated(const std::function<GuardedAnswer()>& op,
                                          const GuardLimits& limits) {
  const std::size_t in_use = address_space_in_use();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return tl::unexpected(std::string("could not start a separate reader: ") +
                          std::strerror(errno));
  Fd read_end{fds[0]};
  Fd write_end{fds[1]};
  const pid_t pid = ::fork();
  if (pid < 0)
    return tl::unexpected(std::string("could not start a separate reader: ") +
                          std::strerror(errno));
  if (pid == 0) {
    ::close(fds[0]);
    run_child(fds[1], op, limits, in_use);
  }
  ::close(write_end.fd);
  write_end.fd = -1;

  const auto deadline = Clock::now() + limits.wall_time;
  std::optional<GuardedAnswer> result;
  char header[9];
  if (read_exact(read_end.fd, header, sizeof header, deadline) &&
      (header[0] == 'T' || header[0] == 'E')) {
    std::uint64_t size = 0;
    std::memcpy(&size, header + 1, sizeof size);
    if (size <= limits.max_answer_bytes) {
      std::string payload(static_cast<std::size_t>(size), '\0');
      if (read_exact(read_end.fd, payload.data(), payload.size(), deadline)) {
        if (header[0] == 'T')
          result = GuardedAnswer(std::move(payload));
        else
          result = GuardedAnswer(tl::unexpected(std::move(payload)));
      }
    }
  }
  // The answer counts only when the child also ended normally.
  int status = 0;
  if (!result || !reap(pid, deadline, status)) {
    ::kill(pid, SIGKILL);
    reap(pid, Clock::time_point::max(), status);
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

}  // namespace fin_ingest
