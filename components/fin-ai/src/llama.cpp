// llama.cpp: the backend over llama-server. The program is started with fork and exec (no
// shell), bound to 127.0.0.1, told to accept only requests carrying a key made for this start,
// and asked to die with this thread (a parent-death signal) since there is no shut-down step.
#include "fin_ai/llama.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fin_ai/download.hpp"
#include "fin_ai/hardware.hpp"
#include "fin_core/text.hpp"
#include "loopback_http.hpp"

namespace fin_ai::llama {

namespace fs = std::filesystem;
namespace http = loopback_http;
using nlohmann::json;
using Ms = std::chrono::milliseconds;

// Runs a model through one llama-server child process and talks HTTP to it over loopback. Loading
// checks the model file, chooses a port and a key, forks the server and polls it until it answers.
// Generating then takes up to three requests in order: chat template, token count, completion,
// each on its own connection. The shared state is pid_, port_, key_ and window_, all set at load.
// A positive pid_ means a child that still has to be reaped, so it goes back to -1 as soon as
// waitpid has collected that child.
Error other(std::string_view step, std::string_view reason) {
  return Error::other(fmt::format("llama.cpp: {}: {}", step, reason));
}

namespace {

// Decimal digits after an optional sign; none when anything else is there or it overflows.
std::optional<long long> parse_decimal(const char* text, bool allow_minus, long long max) {
  if (text == nullptr) return std::nullopt;
  std::string_view s(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || (allow_minus && s.front() == '-'))) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Eighteen digits fit in a long long whatever they are, so the loop can multiply without an
  // overflow check. Leading zeros count towards the eighteen.
  if (s.empty() || s.size() > 18) return std::nullopt;
  long long v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // The limit is compared before the sign is applied: with max 100, both "+101" and "-101" give
  // none.
  if (v > max) return std::nullopt;
  return negative ? -v : v;
}

// Binds a socket to port 0, which makes the kernel choose an unused port, and reads the choice
// back with getsockname. The socket is closed before returning so that llama-server can bind the
// same port.
std::optional<std::uint16_t> free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return ntohs(a.sin_port);
}

std::string random_key() {
  // sodium_init returns 1 when the library was already set up, so anything from 0 up counts as
  // ready. The static runs it once per process.
  static const bool ready = sodium_init() >= 0;
  unsigned char bytes[32];
  if (ready) {
    randombytes_buf(bytes, sizeof bytes);
  } else {
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    const bool read = f != nullptr && std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
    if (f != nullptr) std::fclose(f);
    // An empty string means no random bytes were to be had; load() then refuses to start a server.
    if (!read) return {};
  }
  return download::hex(bytes);
}

std::string exit_text(int status) {
  if (WIFEXITED(status))
    return fmt::format("llama-server stopped with exit status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return fmt::format("llama-server was stopped by signal {}", WTERMSIG(status));
  return "llama-server stopped";
}

// The server's own words for a failed request.
std::string server_message(const std::string& body, int status) {
  // With exceptions off, a body that isn't JSON gives a discarded value. It is not an object, so
  // control falls through to the plain text below.
  const auto doc = json::parse(body, nullptr, false);
  if (doc.is_object() && doc.contains("error")) {
    const auto& e = doc["error"];
    if (e.is_object() && e.contains("message") && e["message"].is_string())
      return e["message"].get<std::string>();
    // Some replies carry the error as a bare string and not as an object with a message; both
    // forms are accepted.
    if (e.is_string()) return e.get<std::string>();
  }
  const std::string text = fin_core::text::trim(fin_core::text::valid_utf8(body));
  if (text.empty()) return fmt::format("the server answered {}", status);
  return text.substr(0, 200);
}

}  // namespace

// Zero is a valid setting and is kept. An unset, negative, malformed or larger than 32-bit value
// falls back to 999.
std::uint32_t gpu_layers() {
  const auto v = parse_decimal(std::getenv("MARLOW_GPU_LAYERS"), false, 0xFFFFFFFFLL);
  return v ? static_cast<std::uint32_t>(*v) : 999;
}

unsigned threads() {
  const auto v = parse_decimal(std::getenv("MARLOW_THREADS"), true, 0x7FFFFFFFLL);
  // Zero and negative settings, such as "-1", parse but fail this test, so they mean the same as
  // no setting: use the processor count, or 4 if that is unknown.
  if (v && *v >= 1) return static_cast<unsigned>(*v);
  const unsigned n = hardware::available_processors();
  return n > 0 ? n : 4;
}

// Searches PATH from left to right and returns the first regular file that this process may
// execute. With "/a::/b" it tries /a/llama-server, skips the empty entry, then tries
// /b/llama-server.
std::optional<fs::path> find_server_program() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      const fs::path candidate = fs::path(dir) / "llama-server";
      std::error_code ec;
      // The error_code overload keeps an unreadable directory from throwing; it counts as no match
      // and the search goes on.
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

LlamaCppBackend::~LlamaCppBackend() {
  unload();
}

// Does nothing when a server is already loaded. Otherwise the checks that can fail cheaply come
// before the fork, and once the child exists a failed start goes through unload(), so no process
// is left behind.
Result<void> LlamaCppBackend::load() {
  if (is_loaded()) return {};
  std::error_code ec;
  const auto st = fs::status(options_.model, ec);
  // Any failure to look at the path, a denied permission included, is reported as not found.
  if (ec || st.type() == fs::file_type::not_found) {
    return tl::unexpected(Error::not_found(fmt::format("model file {}", options_.model.string())));
  }
  const auto trained = gguf_context_length(options_.model);
  if (!trained) return tl::unexpected(other("load model", trained.error()));
  const auto port = free_port();
  const std::string key = random_key();
  if (!port || key.empty())
    return tl::unexpected(other("load model", "no free port or key for llama-server"));

  const std::uint32_t window = window_for(*trained);
  // Keeps the number within a signed 32-bit int: a setting of 4294967295 is passed on as
  // 2147483647.
  const std::uint32_t layers = std::min<std::uint32_t>(gpu_layers(), 2147483647U);
  std::vector<std::string> args = {options_.server_program.string(),
                                   "-m",
                                   options_.model.string(),
                                   "--host",
                                   "127.0.0.1",
                                   "--port",
                                   std::to_string(*port),
                                   "-c",
                                   std::to_string(window),
                                   "-ngl",
                                   std::to_string(layers),
                                   "-t",
                                   std::to_string(threads()),
                                   "--api-key",
                                   key};
  // Built before the fork because allocating memory is not allowed in the child. The pointers lead
  // into the strings of args, so args must stay unchanged until exec.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Taken before the fork so the child has something to compare its parent with.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return tl::unexpected(other("load model", std::strerror(errno)));
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal will come. The child then sees
    // a different parent id and leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    // Standard input and output go to /dev/null, and close_range then closes everything from
    // descriptor 3 up, this one included, so the server inherits no files or sockets. If exec
    // fails, the child exits with 127, which wait_until_ready() reports as the exit status.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // These must be set before the wait, since wait_until_ready() and unload() both work from them.
  pid_ = pid;
  port_ = *port;
  key_ = key;
  window_ = window;
  if (auto ready = wait_until_ready(); !ready) {
    // When the child has already exited, the wait has set pid_ to -1 and this returns at once;
    // after a timeout it stops the running server.
    unload();
    return tl::unexpected(ready.error());
  }
  return {};
}

// Polls about every 50 ms until /health answers 200. The deadline is looked at between rounds, so
// a round that is waiting on a slow connection can run past ready_limit.
Result<void> LlamaCppBackend::wait_until_ready() {
  const auto deadline = std::chrono::steady_clock::now() + options_.ready_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG a running child gives 0. A child that exited is reaped here, and pid_ is
    // cleared at once so that no later signal goes to a process that has been given the same id.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return tl::unexpected(other("load model", exit_text(status)));
    }
    if (auto conn = http::Connection::open("127.0.0.1", port_, Ms(1000))) {
      const std::string request = fmt::format(
          "GET /health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\nConnection: "
          "close\r\n\r\n",
          port_, key_);
      if (conn->write_all(request, Ms(1000))) {
        const auto head =
            http::read_response(*conn, Ms(5000), nullptr, 1 << 20, [](std::string_view) {});
        // Any other status means the server is up but not ready, so the loop tries again on a new
        // connection.
        if (head && head->status == 200) return {};
      }
    }
    std::this_thread::sleep_for(Ms(50));
  }
  return tl::unexpected(other(
      "load model",
      fmt::format("llama-server did not answer within {} seconds",
                  std::chrono::duration_cast<std::chrono::seconds>(options_.ready_limit).count())));
}

// Asks with SIGTERM, looks every 10 ms up to 500 times, about five seconds, then uses SIGKILL and
// waits for the end. Calling it with no child does nothing.
void LlamaCppBackend::unload() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (!gone) std::this_thread::sleep_for(Ms(10));
  }
  if (!gone) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

// Collects a server that has died without waiting for one that still runs, so that pid_ does not
// go on naming a dead process.
void LlamaCppBackend::reap_if_exited() {
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
}

// Sends one POST and gathers the whole body. An error here means the exchange itself failed; an
// HTTP error status comes back as a normal Answer, so callers must check status. With on_stream
// set, the text in each complete event line is also handed over as it arrives.
Result<LlamaCppBackend::Answer> LlamaCppBackend::call(std::string_view path,
                                                      const std::string& body,
                                                      const std::atomic<bool>* cancel,
                                                      const backend::OnToken* on_stream) {
  // Timeout comes from a silent read; a failed connect or write has its own code and lands in the
  // last branch, which leaves a living server running.
  const auto broken = [this](http::Fail f) -> Error {
    if (f == http::Fail::Cancelled) return Error::cancelled();
    if (f == http::Fail::Timeout) {
      unload();  // a program that stopped answering would hang the next job too
      return other("decode", "the server stopped answering");
    }
    reap_if_exited();
    return other("decode", "the server closed the connection");
  };
  auto conn = http::Connection::open("127.0.0.1", port_, Ms(3000));
  if (!conn) return tl::unexpected(broken(conn.error()));
  const std::string request = fmt::format(
      "POST {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\nContent-Type: "
      "application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      path, port_, key_, body.size(), body);
  if (auto sent = conn->write_all(request, options_.read_limit); !sent)
    return tl::unexpected(broken(sent.error()));

  Answer answer;
  std::string pending;  // a server-sent event line still arriving
  const auto on_body = [&](std::string_view piece) {
    answer.body.append(piece);
    if (on_stream == nullptr) return;
    pending.append(piece);
    std::size_t nl;
    // Pieces can break anywhere. After `data: {"con` there is no newline, so it waits in pending
    // until the rest of the line arrives.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Skips the blank lines between events and other fields; the prefix is six characters, hence
      // substr(6) below.
      if (line.rfind("data: ", 0) != 0) continue;
      const auto event = json::parse(line.substr(6), nullptr, false);
      if (!event.is_object()) continue;
      if (event.contains("content") && event["content"].is_string()) {
        // A reference into event, so the text passed on lasts for the callback only; a callback
        // that keeps it must copy it.
        const auto& content = event["content"].get_ref<const std::string&>();
        if (!content.empty()) (*on_stream)(content);
      }
    }
  };
  // The body may reach 16 MiB. Going over that ends the call with an error, even though the pieces
  // before it were already delivered.
  const auto head = http::read_response(*conn, options_.read_limit, cancel, 16 << 20, on_body);
  if (!head) return tl::unexpected(broken(head.error()));
  answer.status = head->status;
  return answer;
}

Result<std::string> LlamaCppBackend::generate(const backend::GenerateRequest& request,
                                              const std::atomic<bool>& cancel,
                                              const backend::OnToken& on_token) {
  if (!is_loaded()) return tl::unexpected(Error::other("model not loaded"));
  // Invalid UTF-8 in a prompt becomes the replacement character; the default handler would throw
  // instead.
  const auto dump = [](const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
  };

  std::string text = request.prompt;
  if (options_.use_chat_template) {
    if (request.prompt.find('\0') != std::string::npos) {
      return tl::unexpected(
          other("prompt contains a null byte", "the prompt holds a NUL character"));
    }
    const json messages = {
        {"messages", json::array({{{"content", request.prompt}, {"role", "user"}}})}};
    auto templated = call("/apply-template", dump(messages), &cancel, nullptr);
    if (!templated) return tl::unexpected(templated.error());
    const auto doc = json::parse(templated->body, nullptr, false);
    if (templated->status != 200 || !doc.is_object() || !doc.contains("prompt") ||
        !doc["prompt"].is_string()) {
      return tl::unexpected(
          other("chat template", server_message(templated->body, templated->status)));
    }
    text = doc["prompt"].get<std::string>();
  }

  // Counts the templated text, not the raw prompt, because the markers added by the template take
  // up room in the window too.
  const json tokenize = {{"add_special", true}, {"content", text}, {"parse_special", true}};
  auto counted = call("/tokenize", dump(tokenize), &cancel, nullptr);
  if (!counted) return tl::unexpected(counted.error());
  const auto tokens = json::parse(counted->body, nullptr, false);
  if (counted->status != 200 || !tokens.is_object() || !tokens.contains("tokens") ||
      !tokens["tokens"].is_array()) {
    return tl::unexpected(other("decode prompt", server_message(counted->body, counted->status)));
  }
  const std::size_t prompt_tokens = tokens["tokens"].size();
  if (prompt_tokens == 0) return tl::unexpected(other("decode prompt", "the prompt has no tokens"));
  // Prompt and reply share the window. With 4096 tokens, a prompt of 3896 and a reply of 200 just
  // fit; a prompt of 3897 is refused before any generating starts.
  if (prompt_tokens + request.max_tokens > window_) {
    return tl::unexpected(Error::invalid_input(
        fmt::format("prompt of {} tokens plus {} reply tokens exceeds the {}-token window",
                    prompt_tokens, request.max_tokens, window_)));
  }

  // Rounding to six decimals removes the noise of widening a float: 0.7f becomes 0.69999998807 as
  // a double and is sent as 0.7. Zero, negative and NaN values all give 0.
  const double temperature = request.temperature > 0
                                 ? std::round(static_cast<double>(request.temperature) * 1e6) / 1e6
                                 : 0.0;
  json completion = {{"n_predict", request.max_tokens},
                     {"prompt", text},
                     {"seed", 0},
                     {"stream", true},
                     {"temperature", temperature}};
  if (request.grammar) completion["grammar"] = *request.grammar;
  std::string reply;
  // Keeps the full reply for the return value and passes each piece on if the caller gave a
  // callback.
  const backend::OnToken collect = [&](std::string_view piece) {
    reply.append(piece);
    if (on_token) on_token(piece);
  };
  auto done = call("/completion", dump(completion), &cancel, &collect);
  if (!done) return tl::unexpected(done.error());
  if (done->status != 200) {
    const std::string message = server_message(done->body, done->status);
    // With a grammar in the request, status 400 is put down to the grammar and returned as invalid
    // input, not as a failed decode.
    if (request.grammar && done->status == 400) {
      return tl::unexpected(
          Error::invalid_input(fmt::format("llama.cpp rejected the grammar: {}", message)));
    }
    return tl::unexpected(other("decode", message));
  }
  // An error the server reports inside the stream.
  if (const auto at = done->body.find("data: {\"error\""); at != std::string::npos) {
    // The search above can't match text written by the model, because quotes inside a JSON string
    // arrive escaped. The cut skips the six characters of "data: " and stops at the newline, or at
    // the end of the body. By now on_token may already have received part of a reply.
    const auto end = done->body.find('\n', at);
    const std::string event =
        done->body.substr(at + 6, end == std::string::npos ? end : end - at - 6);
    return tl::unexpected(other("decode", server_message(event, 200)));
  }
  return reply;
}

}  // namespace fin_ai::llama
