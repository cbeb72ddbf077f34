// curl_client.cpp: one easy handle per request; the header and body callbacks enforce the
// size cap and hand 2xx bodies to the caller's sink.
#include "fin_net/curl_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace fin_net {

using fin_core::ports::HttpError;
using fin_core::ports::HttpHeader;
using fin_core::ports::HttpRequest;
using fin_core::ports::HttpResponse;

namespace {

// These deleters let unique_ptr free libcurl's objects on every early return.
struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Text handed out by curl_url_get has to go back through curl_free, not delete.
struct TextFree {
  void operator()(char* p) const { curl_free(p); }
};

// Called by the constructor and by check_address, which can be used without a client. call_once
// keeps the setup to a single run even when threads arrive together.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::string> url_part(CURLU* u, CURLUPart part) {
  char* raw = nullptr;
  // A part the address doesn't have and a failed call both come back as nullopt.
  if (curl_url_get(u, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const std::unique_ptr<char, TextFree> owned(raw);
  return std::string(raw);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is only defined for unsigned char values and EOF, so a negative char has to be cast
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's text. The end also loses \r and \n, because libcurl passes
// header lines with their line ending.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A plain decimal number, nothing else.
std::optional<std::uint64_t> plain_decimal(std::string_view s) {
  // 19 digits reach at most 9,999,999,999,999,999,999, which fits in 64 bits, so the sum below
  // can't overflow. A sign, a space or a list such as "5, 5" gives nullopt.
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// State shared by send and the callbacks, which get it as a raw pointer; it has to stay in place
// until the transfer returns. The three flags record why a callback ended the transfer, which
// libcurl's own result code doesn't tell.
struct Transfer {
  const HttpRequest* request;
  CURL* handle;
  HttpResponse response;
  std::uint64_t taken = 0;
  bool too_large = false;
  bool stopped = false;
  bool stalled = false;
  curl_off_t last_count = 0;
  std::chrono::steady_clock::time_point last_byte;
};

long current_status(CURL* h) {
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// libcurl calls this once for each header line. Returning anything but the line's full length ends
// the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {  // a new answer (after a redirect or a 100): start again
    t.response.headers.clear();
    t.response.content_length.reset();
    return line.size();
  }
  const auto colon = line.find(':');
  // The blank line that closes the headers lands here too, and is accepted without being stored.
  if (colon == std::string_view::npos) return line.size();
  HttpHeader h{lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
  if (h.name == "content-length") {
    // A length that isn't a plain number is treated as unknown; the cap is then left to on_body.
    t.response.content_length = plain_decimal(h.value);
    if (t.response.content_length && *t.response.content_length > t.request->max_body) {
      t.too_large = true;
      return 0;  // aborts before any of the body is taken
    }
  }
  t.response.headers.push_back(std::move(h));
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Counts what really arrives, so the cap also holds for an answer that states no length. With a
  // cap of 100 and 90 taken, a piece of 10 passes and one of 11 ends the transfer.
  if (t.taken + n > t.request->max_body) {
    t.too_large = true;
    return 0;
  }
  t.taken += n;
  const long status = current_status(t.handle);
  // Only 2xx pieces go to the caller's sink. The body of a 404, say, is collected in the response
  // instead, so an error page never mixes with the wanted data.
  if (t.request->on_piece && status >= 200 && status <= 299) {
    if (!t.request->on_piece(std::string_view(data, n), t.response.content_length)) {
      t.stopped = true;
      return 0;
    }
    return n;
  }
  t.response.body.append(data, n);
  return n;
}

// Called at least once a second while the transfer runs: ends it once no byte has come for
// the request's `stall`.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = std::chrono::steady_clock::now();
  // Bytes sent count as well as bytes received, so a slow upload isn't taken for a stall.
  if (down + up != t.last_count) {
    t.last_count = down + up;
    t.last_byte = now;
    return 0;
  }
  // With a stall of 5 s and the last byte at 10 s, a call at 14 s lets the transfer go on and one
  // at 15 s or later ends it, as a non-zero return makes libcurl abort.
  if (now - t.last_byte < t.request->stall) return 0;
  t.stalled = true;
  return 1;
}

long millis(std::chrono::milliseconds d) {
  return static_cast<long>(d.count());
}

}  // namespace

tl::expected<void, std::string> check_address(std::string_view url) {
  global_init();
  const std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u) return tl::unexpected(std::string("out of memory"));
  const auto rc = curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0);
  if (rc != CURLUE_OK) return tl::unexpected(std::string(curl_url_strerror(rc)));
  const auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  const auto host = url_part(u.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty())
    return tl::unexpected(std::string("no host in the address"));
  const std::string s = lower(*scheme);
  if (s == "https") return {};
  const std::string h = lower(*host);
  if (s == "http" && (h == "127.0.0.1" || h == "localhost" || h == "[::1]")) return {};
  return tl::unexpected(fmt::format("{} addresses are not taken, only https", s));
}

CurlClient::CurlClient(ClientOptions options) : options_(std::move(options)) {
  global_init();
}

// Blocks until the transfer ends. `request` must stay unchanged until then, because the callbacks
// and the POST body read from it directly.
tl::expected<HttpResponse, HttpError> CurlClient::send(const HttpRequest& request) {
  if (const auto ok = check_address(request.url); !ok)
    return tl::unexpected(HttpError(HttpError::Kind::BadAddress, ok.error()));
  const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy)
    return tl::unexpected(HttpError(HttpError::Kind::Setup, "the HTTP client could not start"));
  CURL* h = easy.get();

  std::unique_ptr<curl_slist, ListFree> headers;
  auto add_header = [&](const std::string& line) {
    // On failure the append returns null and leaves the old list alone, so the old pointer is
    // given up only after success. The new pointer heads the same nodes; a reset without the
    // release would free the list it points to.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next != nullptr) {
      static_cast<void>(headers.release());
      headers.reset(next);
    }
    return next != nullptr;
  };
  for (const auto& header : request.headers)
    if (!add_header(header.name + ": " + header.value))
      return tl::unexpected(HttpError(HttpError::Kind::Setup, "out of memory"));
  if (!add_header("Expect:"))  // no 100-continue round trip before a body
    return tl::unexpected(HttpError(HttpError::Kind::Setup, "out of memory"));

  Transfer t{&request, h, {}, 0, false, false, false, 0, {}};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // The first address may be plain http to this machine, but a redirect may only lead to https.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 asks that the name in the certificate matches the host.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file->c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  const auto connect_limit =
      request.connect.count() > 0 ? request.connect : std::chrono::milliseconds(30'000);
  // A timeout of zero sets no limit on the whole transfer, only on connecting. Otherwise
  // connecting gets the smaller limit: a timeout of 5000 ms with no connect limit gives min(5000,
  // 30000) = 5000.
  if (request.timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis(request.timeout));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     millis(std::min(request.timeout, connect_limit)));
  } else {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis(connect_limit));
  }
  if (request.stall.count() > 0) {
    // The clock starts here; a zero time point would make the first quiet call look like a stall.
    // libcurl calls the progress function only once NOPROGRESS is off.
    t.last_byte = std::chrono::steady_clock::now();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  }

  if (request.method == HttpRequest::Method::Post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer and doesn't copy the body. The size is given separately, so zero
    // bytes inside the body are sent too.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // A POST is never repeated at another address; a 3xx answer goes back to the caller as it is.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
    // Negative values become 0, since libcurl reads -1 as no limit.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(std::max(request.max_redirects, 0)));
  }

  const CURLcode rc = curl_easy_perform(h);
  // The flags come before `rc`, because a callback that ends the transfer leaves only a general
  // write or abort error there.
  if (t.too_large)
    return tl::unexpected(
        HttpError(HttpError::Kind::TooLarge,
                  fmt::format("the answer is larger than {} bytes", request.max_body)));
  if (t.stopped)
    return tl::unexpected(HttpError(HttpError::Kind::Stopped, "the transfer was stopped"));
  if (t.stalled)
    return tl::unexpected(
        HttpError(HttpError::Kind::NoAnswer,
                  fmt::format("nothing arrived for {} ms", request.stall.count())));
  if (rc != CURLE_OK) {
    // The buffer starts empty, so if libcurl put no detail in it, the general text for the code is
    // used.
    std::string text = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc));
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) text = "redirected to an address that isn't https";
    return tl::unexpected(HttpError(HttpError::Kind::NoAnswer, std::move(text)));
  }
  // Any status counts as an answer here, 404 and 500 included; judging it is left to the caller.
  t.response.status = current_status(h);
  return std::move(t.response);
}

}  // namespace fin_net
