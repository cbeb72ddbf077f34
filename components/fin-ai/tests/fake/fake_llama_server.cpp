// A stand-in for llama.cpp's llama-server, for the backend's tests. It takes the same arguments,
// answers /health, /apply-template, /tokenize and a streamed /completion on 127.0.0.1, demands
// the --api-key on every request, and appends what it saw to the file named by FAKE_LLAMA_LOG.
//
// FAKE_LLAMA_MODE picks a behaviour: "ok", "exit" (fails at once), "slow-start" (answers
// /health 503 for half a second), "no-health" (never ready), "slow" (100 ms between pieces), "hang"
// (stops answering after the first piece). FAKE_LLAMA_REPLY is the reply, sent three bytes at a
// time. A prompt's token count is its number of words, the template's markers left out.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// -1 means no log. It is global because the signal handler takes no argument through which it
// could receive it.
int log_fd = -1;

// Each record goes out in a single write on a descriptor opened with O_APPEND, so records from
// several threads land one after another. A failed write aborts, since a lost record would mislead
// the tests.
void log_line(const json& j) {
  const std::string line = j.dump() + "\n";
  if (log_fd >= 0 && ::write(log_fd, line.data(), line.size()) < 0) std::abort();
}

// Only write() and _exit() are called, as both are allowed in a signal handler; building JSON here
// could allocate memory in the middle of another allocation. The line is therefore fixed text,
// written without its closing NUL.
void on_term(int) {
  static const char line[] = "{\"event\":\"terminated\"}\n";
  if (log_fd >= 0 && ::write(log_fd, line, sizeof line - 1) < 0) ::_exit(2);
  ::_exit(0);
}

// The fallback applies only to an unset variable; one that is set but empty gives an empty string.
std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

}  // namespace

// The exit status tells how the run ended: 0 after SIGTERM, 2 when the handler could not write its
// record, 3 for the "exit" mode and 4 when listening failed.
int main(int argc, char** argv) {
  const std::string log_path = env("FAKE_LLAMA_LOG", "");
  if (!log_path.empty())
    log_fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  const std::string mode = env("FAKE_LLAMA_MODE", "ok");
  const std::string reply = env("FAKE_LLAMA_REPLY", "{\"intent\":\"income\"}");
  json args = json::array();
  std::string host, key;
  int port = 0;
  // Every argument is logged as it came, while three flags are also picked out with the value
  // after them. The bound on i + 1 keeps a flag in last place from reading past the end, and a
  // repeated flag takes its last value.
  for (int i = 1; i < argc; ++i) {
    args.push_back(argv[i]);
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--host") host = argv[i + 1];
    if (i + 1 < argc && a == "--port") port = std::atoi(argv[i + 1]);
    if (i + 1 < argc && a == "--api-key") key = argv[i + 1];
  }
  // Written before the mode is looked at, so even a program that exits at once leaves a record.
  // The pid lets a test follow a process that is not its own child.
  log_line({{"event", "started"}, {"pid", ::getpid()}, {"args", args}});
  if (mode == "exit") return 3;
  ::signal(SIGTERM, on_term);
  // The start of the half second during which "slow-start" answers 503.
  const auto started = std::chrono::steady_clock::now();

  httplib::Server server;
  // Called first by each handler. The request is logged before the key is judged, so refused ones
  // show up too. On a wrong key the 401 reply is already filled in and the handler only has to
  // return.
  const auto authorised = [&](const httplib::Request& req, httplib::Response& res) {
    const bool ok = req.get_header_value("Authorization") == "Bearer " + key;
    // An empty body, as in a GET, is logged as null.
    log_line({{"event", "request"},
              {"path", req.path},
              {"authorised", ok},
              {"body", json::parse(req.body.empty() ? "null" : req.body, nullptr, false)}});
    if (!ok) {
      res.status = 401;
      res.set_content(
          R"({"error":{"code":401,"message":"Invalid API Key","type":"authentication_error"}})",
          "application/json");
    }
    return ok;
  };
  server.Get("/health", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res)) return;
    const bool warming =
        mode == "no-health" || (mode == "slow-start" && std::chrono::steady_clock::now() - started <
                                                            std::chrono::milliseconds(500));
    res.status = warming ? 503 : 200;
    res.set_content(
        warming ? R"({"error":{"code":503,"message":"Loading model"}})" : R"({"status":"ok"})",
        "application/json");
  });
  server.Post("/apply-template", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res)) return;
    const auto body = json::parse(req.body);
    // Only the first message is used; the markers around it let a test see that the prompt went
    // through the template.
    const std::string content = body["messages"][0]["content"];
    res.set_content(json{{"prompt", "<|user|>" + content + "<|assistant|>"}}.dump(),
                    "application/json");
  });
  server.Post("/tokenize", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res)) return;
    // The template's own markers are no words of the prompt.
    std::string content = json::parse(req.body)["content"].get<std::string>();
    for (const std::string marker : {"<|user|>", "<|assistant|>"}) {
      // Each marker becomes a space and is not just cut out, so words on either side stay apart.
      // The space cannot form the marker again, so the loop ends.
      for (auto at = content.find(marker); at != std::string::npos; at = content.find(marker)) {
        content.replace(at, marker.size(), " ");
      }
    }
    std::istringstream words(content);
    json tokens = json::array();
    // Tokens are numbered from 1, so three words give [1,2,3]. An empty prompt gives an empty
    // array.
    for (std::string w; words >> w;) tokens.push_back(static_cast<int>(tokens.size()) + 1);
    res.set_content(json{{"tokens", tokens}}.dump(), "application/json");
  });
  server.Post("/completion", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res)) return;
    const auto body = json::parse(req.body);
    // The grammar is not parsed: text without "root ::=" counts as broken, and a request without a
    // grammar is accepted.
    if (body.contains("grammar") &&
        body["grammar"].get<std::string>().find("root ::=") == std::string::npos) {
      res.status = 400;
      res.set_content(
          R"({"error":{"code":400,"message":"failed to parse grammar","type":"invalid_request_error"}})",
          "application/json");
      return;
    }
    // The library calls this again and again until done() is called, one event a time. The counter
    // lives in the callable, so each request starts at 0. It runs after the handler has returned,
    // so it may use main's variables but not the handler's local body.
    res.set_chunked_content_provider("text/event-stream", [&, sent = std::size_t{0}](
                                                              std::size_t,
                                                              httplib::DataSink& sink) mutable {
      // The default reply has 19 characters, so six pieces of three and one of a single character
      // come before this closing event, which has empty content. An empty reply sends this event
      // alone.
      if (sent >= reply.size()) {
        const std::string last = "data: " + json{{"content", ""}, {"stop", true}}.dump() + "\n\n";
        sink.write(last.data(), last.size());
        sink.done();
        return true;
      }
      // The first piece has gone out by now. SIGTERM still ends the process during the sleep,
      // because the handler exits directly.
      if (sent > 0 && mode == "hang") std::this_thread::sleep_for(std::chrono::seconds(30));
      if (mode == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string piece = reply.substr(sent, 3);
      sent += piece.size();
      const std::string event =
          "data: " + json{{"content", piece}, {"stop", false}}.dump() + "\n\n";
      // A failed write returns false, which ends the transfer when the client has gone.
      return sink.write(event.data(), event.size());
    });
  });
  // Blocks while the server runs and returns false if the address cannot be used.
  if (!server.listen(host.c_str(), port)) return 4;
  return 0;
}
