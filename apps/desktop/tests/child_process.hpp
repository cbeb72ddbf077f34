// child_process.hpp: runs the real program in a test, with its own environment, and reads what
// it prints.
#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace marlow_desktop_lib::testing {

class Child {
 public:
  // With `input`, the child's standard input is that text, then its end.
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
        std::optional<std::string> input = std::nullopt) {
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    if (input && ::pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
      posix_spawn_file_actions_addclose(&actions, in[1]);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (input) {
      ::close(in[0]);
      feed_ = std::thread([text = std::move(*input), fd = in[1]] {
        ::signal(SIGPIPE, SIG_IGN);
        for (std::size_t done = 0; done < text.size();) {
          const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        ::close(fd);
      });
    }
    out_ = out[0];
    err_ = err[0];
    drain_ = std::thread([this] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(err_, buffer, sizeof buffer)) > 0) {
        std::lock_guard guard(mutex_);
        stderr_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait(std::chrono::seconds(10));
    }
    if (drain_.joinable()) drain_.join();
    if (feed_.joinable()) feed_.join();
    ::close(out_);
    ::close(err_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The groups of the first line of standard output matching `pattern` within `timeout` (the
  // whole line first).
  std::optional<std::vector<std::string>> line_matching(const std::regex& pattern,
                                                        std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (std::size_t end; (end = stdout_.find('\n')) != std::string::npos;) {
        line_ = stdout_.substr(0, end);
        stdout_.erase(0, end + 1);
        std::smatch match;
        if (std::regex_match(line_, match, pattern)) {
          return std::vector<std::string>(match.begin(), match.end());
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      stdout_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Everything the child writes to standard output from here until it closes it, or until
  // `timeout`.
  std::string rest_of_output(std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::string all = std::move(stdout_);
    stdout_.clear();
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return all;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return all;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The exit status, or 128 + the signal that ended it; -1 when it is still running at `timeout`.
  int wait(std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int raw = 0;
      const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (done < 0 || std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return *status_;
  }

  // Standard error so far (all of it once the child has ended).
  std::string error_text() {
    if (status_ && drain_.joinable()) drain_.join();
    std::lock_guard guard(mutex_);
    return stderr_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string stdout_, line_;
  std::mutex mutex_;
  std::string stderr_;
  std::thread drain_;
  std::thread feed_;
  std::optional<int> status_;
};

}  // namespace marlow_desktop_lib::testing
