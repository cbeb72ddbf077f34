// crash.cpp: the start-up note, std::set_terminate and the fatal-signal handlers.
//
// Signal handlers may use only async-signal-safe calls, so the note's path is prepared when the
// hook is installed, and the handler formats into a fixed buffer.
#include "crash.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <typeinfo>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "fin_log/line.hpp"
#include "fin_log/log.hpp"
#include "note_file.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

namespace {

constexpr std::string_view note_name = "Marlow-startup-error.txt";

// Set once a crash text is on its way, so the abort that follows does not replace it.
std::atomic<bool> crash_noted{false};
std::terminate_handler kept_terminate = nullptr;
// The note's path for the signal handlers; empty when there is no home folder.
char note_path[4096] = {};

std::string note_path_now() {
  const auto home = paths::home_folder();
  return home ? (*home / note_name).string() : std::string();
}

void write_stderr(const char* text, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void crash_text(std::string_view description) {
  crash_noted.store(true);
  write_startup_note(fmt::format("Marlow crashed: {}", description));
}

std::string exception_description() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return "terminate called without an active exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return fmt::format("uncaught exception: {}", e.what());
  } catch (...) {
    return "uncaught exception of an unknown type";
  }
}

[[noreturn]] void on_terminate() {
  if (!crash_noted.load()) {
    try {
      crash_text(exception_description());
    } catch (...) {
    }
  }
  if (kept_terminate != nullptr) kept_terminate();
  std::abort();
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "a fatal signal";
  }
}

void append(char* buffer, std::size_t size, std::size_t& used, const char* text) noexcept {
  while (*text != '\0' && used + 1 < size) buffer[used++] = *text++;
  buffer[used] = '\0';
}

void on_fatal_signal(int signal) {
  if (!crash_noted.exchange(true)) {
    char text[128];
    std::size_t used = 0;
    append(text, sizeof text, used, "Marlow crashed: fatal signal ");
    append(text, sizeof text, used, signal_name(signal));
    append(text, sizeof text, used, "\n");
    if (note_path[0] != '\0') (void)write_note_raw(note_path, text, used);
    write_stderr(text, used);
  }
  // The handler was installed with SA_RESETHAND: raising again takes the default action.
  ::raise(signal);
}

}  // namespace

void write_startup_note(std::string_view text) {
  fin_log::error("marlow_desktop_lib", text);
  // A file name in an error must not drive the terminal that shows standard error.
  std::string line = fin_log::escape_controls(fin_core::text::valid_utf8(text));
  line += '\n';
  if (const std::string path = note_path_now(); !path.empty()) (void)write_note(path, line);
  write_stderr(line.data(), line.size());
}

void install_crash_hook() {
  const std::string path = note_path_now();
  if (path.size() < sizeof note_path) std::memcpy(note_path, path.c_str(), path.size() + 1);

  kept_terminate = std::set_terminate(on_terminate);

  // A stack overflow can only be reported from a stack of its own.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) {
    ::sigaction(signal, &action, nullptr);
  }
}

void fatal(std::string_view message, const char* file, int line) {
  const std::string name = std::filesystem::path(file).filename().string();
  crash_text(fmt::format("{} (at {}:{})", message, name, line));
  std::fflush(stdout);
  std::_Exit(fatal_status);
}

}  // namespace marlow_desktop_lib
