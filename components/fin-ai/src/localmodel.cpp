// localmodel.cpp: the model server client.
#include "fin_ai/localmodel.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fin_core/text.hpp"
#include "json_scan.hpp"
#include "loopback_http.hpp"

namespace fin_ai::localmodel {

namespace http = loopback_http;

namespace {

// Sends one prompt to a model server on this computer and returns the text of its answer. An
// address is first checked and turned into an Endpoint, whose chat flag then decides both the
// shape of the request and the place in the reply where the text is found. The exchange collects
// raw bytes until their framing says they are complete, strips head and chunking, and takes one
// string out of the JSON. Failures come back as sentences meant for the user.
constexpr std::string_view hint =
    "Use an address on this computer, such as http://127.0.0.1:11434/api/generate (Ollama) or "
    "http://127.0.0.1:8080/v1/chat/completions.";
constexpr std::string_view unreachable = "I couldn't reach the model. Is it running?";
constexpr std::string_view too_slow = "The model took too long to answer.";
constexpr std::string_view unreadable = "The model sent a reply I couldn't read.";
// Counts head and body together, as they come off the socket.
constexpr std::size_t max_response = 1'000'000;

// The hint is joined on directly, so each sentence passed in has to end with a space.
tl::unexpected<std::string> refuse(std::string_view sentence) {
  return tl::unexpected(fmt::format("{}{}", sentence, hint));
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Whether `raw` holds a whole response by its own framing; a reply without framing ends at the
// close.
bool whole(std::string_view raw) {
  const auto end = http::head_end(raw);
  if (!end) return false;
  // Chunked framing is looked at before Content-Length. A malformed chunk also counts as whole:
  // reading on can't mend it, and decode_chunked() reports it afterwards.
  const auto head = http::parse_head(raw.substr(0, *end));
  if (head.chunked)
    return http::scan_chunks(raw.substr(*end), nullptr).state != http::ChunkScan::State::NeedMore;
  // With a head of 100 bytes and a Content-Length of 50, the response is whole from 150 bytes on.
  if (head.content_length) return raw.size() - *end >= *head.content_length;
  return false;
}

}  // namespace

// Splits the address by hand into host, port and path, and accepts it only if the host is one of
// three loopback names and the path ends in a known API. Without a port, the Endpoint keeps its
// default.
tl::expected<Endpoint, std::string> parse_endpoint(std::string_view address) {
  std::string_view text = fin_core::text::trim_view(address);
  if (text.substr(0, 7) != "http://") return refuse("The model address must start with http://. ");
  text.remove_prefix(7);
  const auto slash = text.find('/');
  const std::string_view authority = text.substr(0, slash);
  // An address without a path gets "/", which the check on path endings below then refuses.
  std::string_view path = slash == std::string_view::npos ? "/" : text.substr(slash);
  if (authority.find('@') != std::string_view::npos) return refuse("That isn't a usable address. ");
  std::string_view host;
  std::optional<std::string_view> port;
  // An IPv6 host stands in brackets because it has colons of its own: "[::1]:8080" gives host
  // "::1" and port "8080".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return refuse("That isn't a usable address. ");
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else {
    // Without brackets the first colon ends the host, so a bare "::1" gives an empty host and is
    // refused below.
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  const std::string lowered = fin_core::text::ascii_lower(host);
  // An exact match on the name. Connection::open() checks the resolved address as well, since a
  // name alone doesn't prove where it leads.
  if (lowered != "localhost" && lowered != "127.0.0.1" && lowered != "::1") {
    return refuse(
        "Marlow only talks to a model running on this computer, so private mode stays private. ");
  }
  Endpoint e;
  e.host = std::string(host);
  if (port) {
    std::string_view digits = *port;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    unsigned long value = 0;
    // A colon with nothing after it is refused. Five digits can still be too many, so 65536 passes
    // here and fails the range check below.
    bool ok = !digits.empty() && digits.size() <= 5;
    for (const char c : digits) {
      ok = ok && c >= '0' && c <= '9';
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!ok || value > 65535) return refuse("The port in that address isn't a number. ");
    e.port = static_cast<std::uint16_t>(value);
  }
  // The query is cut off first, so "/api/generate?x=1" is recognised and sent as "/api/generate".
  path = path.substr(0, path.find_first_of("?#"));
  e.path = std::string(path);
  if (ends_with(path, "/api/generate")) {
    e.chat = false;
  } else if (ends_with(path, "/chat/completions")) {
    e.chat = true;
  } else {
    return refuse("I don't know that kind of model address. ");
  }
  return e;
}

std::string request_body(const Endpoint& endpoint, std::string_view model,
                         std::string_view prompt) {
  nlohmann::json body;  // std::map keeps the keys in byte order
  if (endpoint.chat) {
    body["messages"] = nlohmann::json::array({{{"content", prompt}, {"role", "user"}}});
    body["model"] = model;
    body["temperature"] = 0;
  } else {
    body["format"] = "json";
    body["model"] = model;
    body["options"] = {{"temperature", 0}};
    body["prompt"] = prompt;
    // Asks for the answer as one JSON document, which is what reply_text() reads.
    body["stream"] = false;
  }
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

tl::expected<std::string, std::string> decode_chunked(std::string_view body) {
  std::string out;
  const auto scan = http::scan_chunks(body, &out);
  // A body cut off before its closing zero-size chunk is an error too, not a shorter answer.
  if (scan.state != http::ChunkScan::State::Done) return tl::unexpected(std::string(unreadable));
  return out;
}

tl::expected<std::string, std::string> response_body(std::string_view raw) {
  const auto end = http::head_end(raw);
  if (!end) return tl::unexpected(std::string(unreadable));
  // head_end() counts the four bytes of the blank line, so taking them off can't go below zero.
  const std::string head_text = fin_core::text::valid_utf8(raw.substr(0, *end - 4));
  std::string status_line = head_text.substr(0, head_text.find('\n'));
  if (!status_line.empty() && status_line.back() == '\r') status_line.pop_back();
  // Takes the second word of the status line: "HTTP/1.1 404 Not Found" gives "404". If there is no
  // second word, the code is empty and the line is reported like any other failure.
  const auto first_space = status_line.find_first_of(" \t");
  const auto word_start = status_line.find_first_not_of(" \t", first_space);
  const auto word_end = status_line.find_first_of(" \t", word_start);
  const std::string code =
      word_start == std::string::npos ? "" : status_line.substr(word_start, word_end - word_start);
  if (code != "200") {
    return tl::unexpected(
        fmt::format("The model answered \"{}\".", fin_core::text::trim(status_line)));
  }
  if (fin_core::text::ascii_lower(head_text).find("transfer-encoding: chunked") !=
      std::string::npos) {
    return decode_chunked(raw.substr(*end));
  }
  return std::string(raw.substr(*end));
}

tl::expected<std::string, std::string> reply_text(const Endpoint& endpoint, std::string_view body) {
  using json_scan::Step;
  // The steps hold views of string literals, which live as long as the program, so the static
  // paths can be shared by all calls.
  static const std::vector<Step> chat_path = {std::string_view("choices"), std::size_t{0},
                                              std::string_view("message"),
                                              std::string_view("content")};
  static const std::vector<Step> generate_path = {std::string_view("response")};
  std::string text;
  // Broken JSON and sound JSON without a string at the path get different sentences; a null
  // content, for example, is the second case.
  switch (json_scan::string_at(body, endpoint.chat ? chat_path : generate_path, text)) {
    case json_scan::Outcome::Found:
      return text;
    case json_scan::Outcome::NotJson:
      return tl::unexpected(std::string(unreadable));
    case json_scan::Outcome::NoString:
      break;
  }
  return tl::unexpected(std::string("The model's reply had no text in it."));
}

tl::expected<std::string, std::string> complete(const Endpoint& endpoint, std::string_view model,
                                                std::string_view prompt, const Limits& limits) {
  const std::string body = request_body(endpoint, model, prompt);
  auto connection = http::Connection::open(endpoint.host, endpoint.port, limits.connect);
  if (!connection) return tl::unexpected(std::string(unreachable));
  // The host is stored without brackets, as the resolver wants it, but the Host header needs them
  // to set an IPv6 address apart from the port.
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  const std::string request = fmt::format(
      "POST {} HTTP/1.1\r\nHost: {}{}{}:{}\r\nContent-Type: application/json\r\nContent-Length: "
      "{}\r\nConnection: close\r\n\r\n{}",
      endpoint.path, v6 ? "[" : "", endpoint.host, v6 ? "]" : "", endpoint.port, body.size(), body);
  if (!connection->write_all(request, limits.io)) return tl::unexpected(std::string(unreachable));
  std::string raw;
  char buffer[65536];
  while (raw.size() < max_response && !whole(raw)) {
    // The smaller size keeps raw from growing past max_response. The time limit starts anew with
    // each read, so it bounds silence, not the whole answer.
    auto n = connection->read_some(buffer, std::min(sizeof buffer, max_response - raw.size()),
                                   limits.io);
    if (!n) return tl::unexpected(std::string(too_slow));
    // The server closed the connection. For a reply without framing this is the normal end, so
    // what has arrived is still parsed.
    if (*n == 0) break;
    raw.append(buffer, *n);
  }
  auto reply_body = response_body(raw);
  if (!reply_body) return tl::unexpected(reply_body.error());
  return reply_text(endpoint, *reply_body);
}

}  // namespace fin_ai::localmodel
