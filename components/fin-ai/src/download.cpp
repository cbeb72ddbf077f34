// download.cpp: one model file over libcurl's multi interface, so the stop flag and the wait
// limits are looked at every poll while the transfer waits for the reply or the next piece.
#include "fin_ai/download.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_ai::download {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The high half of the byte comes first, so 0xaf gives "af". Lower case matters because
// download_with compares the result with a lower-cased checksum.
std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Error net(std::string_view what) {
  return Error::other(fmt::format("download failed: {}", what));
}

// The file is hashed piece by piece, so a model of several gigabytes is not held in memory.
// Callers must close their writing stream first, or late write errors would go unnoticed.
Result<std::string> sha256_file(const fs::path& path) {
  const auto in = fin_core::file_io::open_for_reading(path);
  if (!in)
    return tl::unexpected(Error::io(fmt::format("cannot open {}: {}", path.string(), in.error())));
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const auto read = fin_core::file_io::each_piece(*in, [&](std::string_view piece) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                              static_cast<unsigned long long>(piece.size()));
    return fin_core::file_io::Io<void>{};
  });
  if (!read) return tl::unexpected(Error::io(fmt::format("cannot read {}", path.string())));
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hex(digest);
}

namespace {

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};

// libcurl allocates the part, so it has to go back through curl_free. The owner is set up before
// the copy, which may throw.
std::optional<std::string> url_part(CURLU* u, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> owned(raw);
  return std::string(raw);
}

}  // namespace

bool acceptable_address(std::string_view url, bool plain_http_on_loopback) {
  const std::unique_ptr<CURLU, CurlUrlFree> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return false;
  const auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  const auto host = url_part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return false;
  const std::string s = fin_core::text::ascii_lower(*scheme);
  if (s == "https") return true;
  const std::string h = fin_core::text::ascii_lower(*host);
  return plain_http_on_loopback && s == "http" &&
         (h == "127.0.0.1" || h == "localhost" || h == "[::1]" || h == "::1");
}

namespace {

// The text comes from this table and not from the reply, since HTTP/2 sends no reason phrase. An
// empty result makes the caller leave out the space too: "server answered 418".
std::string reason_phrase(long status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlMultiFree {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One attempt's transfer state, shared with libcurl's callbacks.
struct Transfer {
  // The entry and the progress callback are held by reference and must outlive the transfer.
  // Copying is disabled because the destructor closes `file`, and two copies would close it twice.
  Transfer(const catalog::ModelEntry& e, fs::path p, std::uint64_t h, std::uint64_t c,
           const OnProgress& progress)
      : entry(e), partial(std::move(p)), have(h), cap(c), on_progress(progress) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  const catalog::ModelEntry& entry;
  fs::path partial;
  std::uint64_t have = 0;
  std::uint64_t cap = 0;
  const OnProgress& on_progress;

  long status = 0;
  bool saw_location = false;
  // Empty when the reply gave no usable length; the catalogue's size then serves as the total.
  std::optional<std::uint64_t> content_length;
  bool final_headers = false;
  bool discard_body = false;  // a 416: the file may already be whole
  bool resuming = false;

  std::FILE* file = nullptr;
  std::uint64_t written = 0;
  std::uint64_t expected_total = 0;
  Clock::time_point last_piece = Clock::now();
  std::optional<Error> failure;  // why we stopped the transfer ourselves

  // Covers the paths that return without close_file; there the result of closing is lost.
  ~Transfer() {
    if (file != nullptr) std::fclose(file);
  }

  // Flushes and closes the partial file; false when either failed.
  bool close_file() {
    // True with no open file, which is the case after a 416, a refused status or an oversized
    // download. Both calls run even if the flush fails, so the stream is always closed.
    if (file == nullptr) return true;
    const bool ok = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return ok && closed;
  }

  // Runs once the headers of the last reply are complete and before its body. The partial file is
  // opened only here because the status decides between appending and starting over. On false,
  // `failure` holds the reason and header_cb makes libcurl stop.
  bool on_final_headers() {
    final_headers = true;
    // The silence limit starts counting from here, not from when the object was made.
    last_piece = Clock::now();
    // 416 means the requested range starts at or past the end, which happens when the partial file
    // is already complete. The error body must not reach that file; download_with checks its hash
    // instead.
    if (status == 416) {
      discard_body = true;
      return true;
    }
    if (status < 200 || status > 299) {
      const std::string reason = reason_phrase(status);
      failure =
          net(fmt::format("server answered {}{}{}", status, reason.empty() ? "" : " ", reason));
      return false;
    }
    // A server that ignores the Range header answers 200 with the whole file, so the partial file
    // is truncated and not added to.
    resuming = status == 206 && have > 0;
    const std::uint64_t offset = resuming ? have : 0;
    // A 206 states only the length of the remaining part: with 600 bytes on disk and a length of
    // 400, the total is 1000.
    expected_total = content_length ? offset + *content_length : entry.size_bytes;
    auto opened = fin_core::file_io::open_for_writing(
        partial,
        resuming ? fin_core::file_io::WriteOpen::append : fin_core::file_io::WriteOpen::truncate);
    if (!opened) {
      failure = Error::io(opened.error());
      return false;
    }
    file = ::fdopen(opened->get(), resuming ? "ab" : "wb");
    if (file == nullptr) {
      failure = Error::io(std::error_code(errno, std::generic_category()));
      return false;
    }
    opened->release();  // the stream owns it now
    // Each piece goes straight to the file, so what a pause leaves is on disk.
    std::setvbuf(file, nullptr, _IONBF, 0);
    written = offset;
    return true;
  }

  // Returning false makes write_cb report 0 bytes taken, which libcurl treats as a write error and
  // ends the transfer.
  bool on_piece(const char* data, std::size_t n) {
    last_piece = Clock::now();
    if (discard_body) return true;
    if (file == nullptr) return false;
    // Checked before writing, and `written` includes the resumed bytes, so the file on disk stays
    // within the cap whatever length the server announced.
    if (written + n > cap) {
      // The file is closed before it is deleted, and the pointer is cleared so that neither
      // close_file nor the destructor closes it again.
      std::fclose(file);
      file = nullptr;
      (void)fin_core::file_io::remove_file(partial);
      failure = Error::invalid_input(
          fmt::format("{}: the download is larger than expected, so it was stopped", entry.file));
      return false;
    }
    if (std::fwrite(data, 1, n, file) != n) {
      failure = Error::io(std::error_code(errno, std::generic_category()));
      return false;
    }
    written += n;
    // The total is raised to the bytes written when the server sends more than expected, so
    // progress does not pass 100 percent.
    if (on_progress) on_progress(written, std::max(expected_total, written));
    return true;
  }
};

std::size_t header_cb(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  std::string_view line(buffer, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Each reply in a redirect chain begins with its own status line. Clearing the earlier reply's
  // fields keeps a redirect's Content-Length from being taken for the size of the model.
  if (line.substr(0, 5) == "HTTP/") {
    const auto space = line.find(' ');
    t.status = space == std::string_view::npos
                   ? 0
                   : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    t.saw_location = false;
    t.content_length.reset();
    return len;
  }
  if (line.empty()) {
    // An empty line ends one header block. Interim 1xx replies and redirects that will be followed
    // are passed over; a 3xx without a Location is final and fails in on_final_headers.
    const bool redirect = t.status >= 300 && t.status < 400 && t.saw_location;
    if (t.status >= 200 && !redirect && !t.on_final_headers()) return 0;
    return len;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  const std::string name = fin_core::text::ascii_lower(line.substr(0, colon));
  const std::string value = fin_core::text::trim(line.substr(colon + 1));
  if (name == "location") t.saw_location = true;
  if (name == "content-length") {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
    // Taken only when the whole value is a number; otherwise the length stays unknown.
    if (end != value.c_str() && *end == '\0') t.content_length = v;
  }
  return len;
}

std::size_t write_cb(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  return t.on_piece(data, n) ? n : 0;
}

// Runs one request to its end. The outcome is in `t` (failure, status) or the curl error.
Result<void> transfer(Transfer& t, const std::string& url, const std::atomic<bool>& stop,
                      const Limits& limits) {
  const std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
  const std::unique_ptr<CURLM, CurlMultiFree> multi(curl_multi_init());
  if (!easy || !multi) return tl::unexpected(net("could not start the HTTP client"));
  // The same single protocol is set for redirects, so an HTTPS download cannot be sent on to plain
  // HTTP.
  const char* protocols =
      limits.plain_http_on_loopback && url.rfind("http:", 0) == 0 ? "http" : "https";
  char error_text[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, SlistFree> headers;
  if (t.have > 0) {
    // Asks for everything from the first missing byte: 600 bytes on disk give "bytes=600-". The
    // list must live until the transfer is over, because libcurl does not copy it.
    headers.reset(curl_slist_append(nullptr, fmt::format("Range: bytes={}-", t.have).c_str()));
  }
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header_cb);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_cb);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_multi_add_handle(multi.get(), c);

  const auto started = Clock::now();
  const auto wait_seconds =
      static_cast<long long>(std::chrono::duration<double>(limits.wait).count() + 0.5);
  CURLcode result = CURLE_OK;
  while (true) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    }
    // This comes before the stop check, so a transfer that has just finished counts as finished
    // even if a stop arrived meanwhile.
    if (running == 0) break;
    if (t.failure) break;
    if (stop.load()) {
      t.failure = Error::cancelled();
      break;
    }
    const auto now = Clock::now();
    // Until the final headers arrive the limit runs from the start, so connecting and all
    // redirects share it. Afterwards it runs from the last piece, so a long download may go on as
    // long as data keeps coming.
    if (!t.final_headers && now - started >= limits.wait) {
      t.failure = net("the server did not answer");
      break;
    }
    if (t.final_headers && now - t.last_piece >= limits.wait) {
      t.failure = net(fmt::format("the server stopped sending for {} seconds", wait_seconds));
      break;
    }
    // Sleeps until there is network activity or the poll interval ends, which bounds how long a
    // stop request can go unnoticed.
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(limits.poll.count()), nullptr);
  }
  curl_multi_remove_handle(multi.get(), c);
  // Looked at before the curl result: when a callback refuses data, libcurl reports only a general
  // write error, while `failure` holds the real reason.
  if (t.failure) return tl::unexpected(*t.failure);
  if (result != CURLE_OK) {
    return tl::unexpected(net(error_text[0] != '\0' ? error_text : curl_easy_strerror(result)));
  }
  return {};
}

Result<void> rename_into_place(const fs::path& from, const fs::path& to) {
  if (auto moved = fin_core::rename_durably(from, to); !moved)
    return tl::unexpected(Error::io(fin_core::file_io::opening_text(moved.error())));
  return {};
}

}  // namespace

Result<void> download_with(const catalog::ModelEntry& entry, const fs::path& folder,
                           const std::atomic<bool>& stop, const Limits& limits,
                           const OnProgress& on_progress) {
  // A function-local static runs the global setup once, even when several threads arrive together;
  // a failure is remembered for every later call.
  static const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!curl_ready) return tl::unexpected(net("could not start the HTTP client"));
  if (!entry.url || !entry.sha256) {
    return tl::unexpected(
        Error::invalid_input(fmt::format("model {} is not published yet", entry.id)));
  }
  if (!acceptable_address(*entry.url, limits.plain_http_on_loopback)) {
    return tl::unexpected(Error::invalid_input(
        fmt::format("the download address of model {} is not an HTTPS address", entry.id)));
  }
  const std::string expected = fin_core::text::ascii_lower(*entry.sha256);
  const fs::path partial = folder / (entry.file + ".partial");
  const fs::path destination = folder / entry.file;
  // Allows 5 percent plus 1,000,000 bytes over the catalogue size, so 2,000,000,000 gives a cap of
  // 2,101,000,000. The checksum decides whether the file is right; the cap only bounds disk use.
  const std::uint64_t cap = entry.size_bytes + entry.size_bytes / 20 + 1'000'000;
  const auto checksum_error = [&] {
    return Error::invalid_input(
        fmt::format("{}: checksum does not match, file discarded", entry.file));
  };

  // The second attempt is for a resumed file that turned out wrong: it starts from zero, because
  // the old part may have been damaged or belong to another version of the file.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    std::error_code ec;
    std::uint64_t have = 0;
    if (attempt == 1 && fs::exists(partial, ec)) {
      const auto size = fs::file_size(partial, ec);
      have = ec ? 0 : size;
    }
    // Creates the partial file if needed, so a folder that cannot be written fails before any
    // network traffic. Append mode leaves the bytes to be resumed untouched.
    if (auto touch =
            fin_core::file_io::open_for_writing(partial, fin_core::file_io::WriteOpen::append);
        !touch)
      return tl::unexpected(Error::io(touch.error()));

    Transfer t{entry, partial, have, cap, on_progress};
    auto sent = transfer(t, *entry.url, stop, limits);
    if (!sent) {
      // A failed close is reported in place of a network error or a stop, since a later resume
      // relies on those bytes. The oversize error is InvalidInput and is kept, as its file is
      // already deleted.
      if (!t.close_file() && sent.error().kind() != Error::Kind::InvalidInput) {
        return tl::unexpected(Error::io("could not finish writing the partial file"));
      }
      return tl::unexpected(sent.error());
    }
    if (t.status == 416) {
      auto digest = sha256_file(partial);
      if (!digest) return tl::unexpected(digest.error());
      // The whole partial file is hashed, including bytes from earlier runs, and it gets its final
      // name only on a match. A file under the final name has therefore passed the check when this
      // function put it there.
      if (*digest == expected) return rename_into_place(partial, destination);
      (void)fin_core::file_io::remove_file(partial);
      continue;
    }
    // Must come before hashing, so that a failed flush or close shows up as a write error and not
    // as a wrong checksum.
    if (!t.close_file())
      return tl::unexpected(Error::io("could not finish writing the partial file"));
    auto digest = sha256_file(partial);
    if (!digest) return tl::unexpected(digest.error());
    if (*digest == expected) return rename_into_place(partial, destination);
    (void)fin_core::file_io::remove_file(partial);
    // A complete fresh download with a wrong hash would most likely repeat, so only a resumed one
    // gets another attempt.
    if (!t.resuming) return tl::unexpected(checksum_error());
  }
  // Reached when the second attempt also ended in a 416 whose partial file did not match.
  return tl::unexpected(checksum_error());
}

}  // namespace fin_ai::download
