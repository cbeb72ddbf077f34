// escl.cpp: the eSCL client: its tag scanner, the capabilities and status documents, the job
// template, and the scan itself over libcurl.
#include "fin_scanner/escl.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "fin_scanner/resolution.hpp"

namespace fin_scanner::escl {

namespace {

// Carries out one eSCL scan from capabilities to pages. scan reads what the device offers, posts a
// settings document until the job is accepted or refused, checks the job's address with job_url,
// and gives a Job the task of fetching pages. Every request goes through one Client, whose curl
// handle is reset and reused. When something goes wrong, status_error usually asks the scanner for
// its state, so that a bare HTTP status becomes a cause the user can act on.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal unsigned 32-bit integer with an optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap: "4294967295" passes and
    // "4294967296" is refused.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Texts that are not numbers are skipped; none when no text parses.
std::optional<std::uint32_t> largest(const std::vector<std::string>& texts) {
  std::optional<std::uint32_t> best;
  for (const auto& t : texts)
    if (const auto v = parse_u32(t); v && (!best || *v > *best)) best = v;
  return best;
}

bool is_utf8(std::string_view bytes) {
  // valid_utf8 returns the text made valid, so getting the same bytes back means nothing had to be
  // changed.
  return fin_core::text::valid_utf8(bytes) == bytes;
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

// Steps from tag to tag without building a tree, so nesting is ignored. For "<pwg:XResolution> 300
// </pwg:XResolution>" and the name "XResolution" it yields "300". The match is case-sensitive.
std::vector<std::string> values(std::string_view doc, std::string_view name) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (true) {
    const auto open = doc.find('<', pos);
    if (open == std::string_view::npos) break;
    const auto close = doc.find('>', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view tag = doc.substr(open + 1, close - open - 1);
    // Moves just past the opening tag and not past the element, so that child elements are visited
    // in their turn.
    pos = close + 1;
    // End tags, declarations, comments and self-closing elements have no text to read.
    if (tag.empty() || tag.front() == '/' || tag.front() == '?' || tag.front() == '!' ||
        tag.back() == '/')
      continue;
    std::size_t start = 0;
    while (start < tag.size() && is_space(tag[start])) ++start;
    std::size_t end = start;
    while (end < tag.size() && !is_space(tag[end])) ++end;
    std::string_view local = tag.substr(start, end - start);
    if (local.empty()) continue;
    if (const auto colon = local.rfind(':'); colon != std::string_view::npos)
      local.remove_prefix(colon + 1);
    if (local != name) continue;
    const auto text_end = doc.find('<', pos);
    if (text_end == std::string_view::npos) continue;
    // The text runs to the next "<". A parent element has just white space there, which trims to
    // nothing and is left out.
    std::string text = fin_core::text::trim(doc.substr(pos, text_end - pos));
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

// Looks for the name with ":" or "<" before it and ">", a space or "/" after it. So "<scan:Adf>"
// and "<Adf/>" count as "Adf", while "<scan:AdfOption>" does not.
bool has(std::string_view doc, std::string_view name) {
  const std::string n(name);
  for (const std::string& probe :
       {":" + n + ">", ":" + n + " ", ":" + n + "/", "<" + n + ">", "<" + n + " ", "<" + n + "/"})
    if (doc.find(probe) != std::string_view::npos) return true;
  return false;
}

// Values are pooled over the whole document, whichever input source they stand under: a MaxWidth
// of 2550 for the glass and 2600 for the feeder gives 2600. Elements that are missing leave their
// defaults, so a document without any of them still gives a usable record.
Capabilities parse_capabilities(std::string_view text) {
  Capabilities caps;
  for (const auto& r : values(text, "XResolution"))
    if (const auto v = parse_u32(r)) caps.resolutions.push_back(*v);
  std::sort(caps.resolutions.begin(), caps.resolutions.end());
  // std::unique drops neighbouring repeats, so it relies on the sort above.
  caps.resolutions.erase(std::unique(caps.resolutions.begin(), caps.resolutions.end()),
                         caps.resolutions.end());
  const auto width = largest(values(text, "MaxWidth"));
  const auto height = largest(values(text, "MaxHeight"));
  if (width && height) caps.max_size = std::pair{*width, *height};
  caps.adf = has(text, "Adf");
  const auto options = values(text, "AdfOption");
  // Duplex may be shown by an input description of its own or by an option word; either is enough.
  caps.duplex = has(text, "AdfDuplexInputCaps") ||
                std::find(options.begin(), options.end(), "Duplex") != options.end();
  auto formats = values(text, "DocumentFormat");
  for (auto& f : values(text, "DocumentFormatExt")) formats.push_back(std::move(f));
  caps.jpeg = std::find(formats.begin(), formats.end(), "image/jpeg") != formats.end();
  caps.pdf = std::find(formats.begin(), formats.end(), "application/pdf") != formats.end();
  return caps;
}

// Reads the first AdfState, then the first State. The feeder is looked at first because it names
// the more exact cause: a jam while the state is "Processing" answers Jammed, not Busy.
std::optional<ScanError> status_in(std::string_view text) {
  const auto adf = values(text, "AdfState");
  const std::string_view adf_state = adf.empty() ? std::string_view() : adf.front();
  const auto shows = [&](std::string_view word) {
    return adf_state.find(word) != std::string_view::npos;
  };
  if (shows("Empty") || shows("NoMedia")) return ScanError::no_paper();
  if (shows("Jam")) return ScanError::jammed();
  if (shows("Open")) return ScanError::cover_open();
  // values compares whole local names, so this does not pick up AdfState.
  const auto state = values(text, "State");
  if (!state.empty() && state.front() == "Processing") return ScanError::busy();
  return std::nullopt;
}

std::string scan_settings(const Capabilities& caps, bool feeder, bool duplex, bool color,
                          std::uint32_t dpi) {
  // In units of 1/300 inch this is 8.5 by 11 inches, cut down below to what the device can take.
  std::uint32_t width = 2550;
  std::uint32_t height = 3300;
  if (caps.max_size) {
    width = std::min(width, caps.max_size->first);
    height = std::min(height, caps.max_size->second);
  }
  // PDF is asked for just when it is offered and JPEG is not; a device that lists neither is asked
  // for JPEG.
  const std::string_view format = caps.pdf && !caps.jpeg ? "application/pdf" : "image/jpeg";
  // For 300 dpi, a device with 200 and 600 gets 600 and one with 100 and 200 gets 200; with
  // nothing listed, 300 itself is sent.
  const std::uint32_t resolution =
      pick_resolution<std::uint32_t>(dpi, caps.resolutions).value_or(dpi);
  std::string doc = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
      "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\">\n"
      "  <pwg:Version>2.63</pwg:Version>\n"
      "  <pwg:ScanRegions>\n"
      "    <pwg:ScanRegion>\n"
      "      <pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches</pwg:ContentRegionUnits>\n"
      "      <pwg:XOffset>0</pwg:XOffset>\n"
      "      <pwg:YOffset>0</pwg:YOffset>\n"
      "      <pwg:Width>{}</pwg:Width>\n"
      "      <pwg:Height>{}</pwg:Height>\n"
      "    </pwg:ScanRegion>\n"
      "  </pwg:ScanRegions>\n"
      "  <pwg:InputSource>{}</pwg:InputSource>\n",
      width, height, feeder ? "Feeder" : "Platen");
  // The element is left out, not sent as false, unless the request, the device and the chosen
  // source all allow both sides.
  if (duplex && caps.duplex && feeder) doc += "  <scan:Duplex>true</scan:Duplex>\n";
  doc += fmt::format(
      "  <scan:ColorMode>{}</scan:ColorMode>\n"
      "  <scan:XResolution>{}</scan:XResolution>\n"
      "  <scan:YResolution>{}</scan:YResolution>\n"
      "  <pwg:DocumentFormat>{}</pwg:DocumentFormat>\n"
      "  <scan:DocumentFormatExt>{}</scan:DocumentFormatExt>\n"
      "</scan:ScanSettings>",
      color ? "RGB24" : "Grayscale8", resolution, resolution, format, format);
  return doc;
}

// ---- addresses

namespace {

struct FreeUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct FreeText {
  void operator()(char* s) const { curl_free(s); }
};

// Scheme, host and port (the scheme's default when none is written), lower-cased; none when
// `url` does not parse.
std::optional<std::string> origin_of(std::string_view url) {
  std::unique_ptr<CURLU, FreeUrl> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::string out;
  for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* raw = nullptr;
    if (curl_url_get(u.get(), part, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
    // Owned at once, so the early return in a later round leaks nothing.
    const std::unique_ptr<char, FreeText> text(raw);
    out += fin_core::text::ascii_lower(text.get());
    out += '|';
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// An empty text passes here; job_url is what refuses it.
bool visible_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 32 && b <= 126) || b == '\t';
  });
}

}  // namespace

std::optional<std::string> job_url(std::string_view base, std::string_view location) {
  if (location.empty()) return std::nullopt;
  if (starts_with(location, "http://") || starts_with(location, "https://")) {
    const auto want = origin_of(base);
    // A base that does not parse is refused first, so two failed parses cannot count as equal.
    if (!want || origin_of(location) != want) return std::nullopt;
    return std::string(location);
  }
  if (location.front() == '/') {
    // The search for the path starts after "://", or its slashes would be taken for the path. A
    // base without a path is kept whole.
    const auto scheme_end = base.find("://");
    const auto path = scheme_end == std::string_view::npos ? std::string_view::npos
                                                           : base.find('/', scheme_end + 3);
    return std::string(base.substr(0, path)) + std::string(location);
  }
  return std::string(base) + "/" + std::string(location);
}

// ---- the HTTP client

namespace {

struct FreeCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct FreeHeaders {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Collects a body up to kMaxBody; past it the transfer is cut off.
struct Sink {
  std::string body;
  bool over = false;
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& sink = *static_cast<Sink*>(self);
    const std::size_t n = size * count;
    if (sink.body.size() + n > kMaxBody) {
      sink.over = true;
      // Taking fewer bytes than were offered makes curl abort the transfer with a write error;
      // `over` lets perform tell this from a broken connection.
      return 0;
    }
    sink.body.append(data, n);
    return n;
  }
};

enum class Method { Get, Post, Delete };

}  // namespace

// The state behind one Client. The handle keeps a pointer to `error`, so this object must stay
// where it is; moving a Client moves just the pointer to it. One request at a time.
struct Client::Impl {
  std::unique_ptr<CURL, FreeCurl> curl;
  std::unique_ptr<curl_slist, FreeHeaders> xml_headers;
  long timeout_seconds = 120;
  char error[CURL_ERROR_SIZE] = {};

  // Sets every option anew for each request, since the reset clears them, then sorts the outcome
  // into three: no answer (error text), an answer with its body cut short (`body_error`), or a
  // whole answer. HTTP error statuses are answers, left for the callers to judge.
  tl::expected<Response, std::string> perform(const std::string& url, Method method,
                                              std::string_view body) {
    CURL* h = curl.get();
    curl_easy_reset(h);  // keeps the open connection
    error[0] = '\0';
    Sink sink;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout_seconds);
    // Keeps curl from using signals for its time-outs, which would be unsound with several threads
    // running.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Sink::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    switch (method) {
      case Method::Get:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
      case Method::Post:
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // Curl does not copy the body; it has to stay alive until the transfer ends, which it does
        // because this call blocks.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, xml_headers.get());
        break;
      case Method::Delete:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    const CURLcode rc = curl_easy_perform(h);
    // The error buffer has the more detailed wording, but curl does not always fill it.
    const std::string text = error[0] != '\0' ? std::string(error) : curl_easy_strerror(rc);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Status 0 means that no response line arrived. With a status, a failed transfer is still
    // returned as a response, marked below.
    if (rc != CURLE_OK && status == 0) return tl::unexpected(text);
    Response r;
    r.status = status;
    r.body = std::move(sink.body);
    if (rc != CURLE_OK) r.body_error = sink.over ? std::string("a page was over 25 MB") : text;
    curl_header* location = nullptr;
    // The header's text belongs to the handle and lasts until its next use, so it is copied into
    // the response.
    if (curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK)
      r.location = location->value;
    return r;
  }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the move and destruction need the complete Impl, which the header just
// declares. A moved-from Client has no Impl: it may be destroyed or assigned to, but must not send
// a request.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

tl::expected<Response, std::string> Client::get(const std::string& url) {
  return impl_->perform(url, Method::Get, {});
}
tl::expected<Response, std::string> Client::post_xml(const std::string& url,
                                                     std::string_view body) {
  return impl_->perform(url, Method::Post, body);
}
tl::expected<Response, std::string> Client::remove(const std::string& url) {
  return impl_->perform(url, Method::Delete, {});
}

tl::expected<Client, std::string> client(std::uint64_t timeout_seconds) {
  // Curl's global set-up runs once for the process, whichever thread comes first. Its result is
  // kept, so a failed set-up is reported to later callers too.
  static std::once_flag global;
  static CURLcode global_rc = CURLE_OK;
  std::call_once(global, [] { global_rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_rc != CURLE_OK) return tl::unexpected(std::string(curl_easy_strerror(global_rc)));
  auto impl = std::make_unique<Client::Impl>();
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return tl::unexpected(std::string("the HTTP client could not start"));
  // No "Expect: 100-continue": some scanners never answer it.
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
  if (headers != nullptr) headers = curl_slist_append(headers, "Expect:");
  impl->xml_headers.reset(headers);
  if (!impl->xml_headers) return tl::unexpected(std::string("the HTTP client could not start"));
  // Bounded before the cast because curl takes a long.
  impl->timeout_seconds = static_cast<long>(std::min<std::uint64_t>(timeout_seconds, LONG_MAX));
  return Client(std::move(impl));
}

// ---- scanning

tl::expected<Capabilities, ScanError> get_capabilities(Client& client, std::string_view base) {
  const auto r = client.get(std::string(base) + "/ScannerCapabilities");
  if (!r || r->status < 200 || r->status > 299 || r->body_error || !is_utf8(r->body))
    return tl::unexpected(ScanError::no_answer());
  return parse_capabilities(r->body);
}

std::optional<ScanError> status_error(Client& client, std::string_view base) {
  // The HTTP status is not looked at: an answer without the state elements simply yields no error.
  const auto r = client.get(std::string(base) + "/ScannerStatus");
  if (!r || r->body_error || !is_utf8(r->body)) return std::nullopt;
  return status_in(r->body);
}

namespace {

using Clock = std::chrono::steady_clock;

bool feeder_asked(Source source, const Scanner& scanner) {
  switch (source) {
    case Source::Feeder:
      return true;
    case Source::Auto:
      // Auto prefers the feeder, also when the record claims neither source; it chooses the glass
      // just when the record has a glass and no feeder.
      return scanner.feeder || !scanner.glass;
    case Source::Glass:
      return false;
  }
  return false;
}

// The pages of a started job, fetched until the scanner has no more.
class Job {
 public:
  // Keeps a reference to the client, which must outlive the job. run is meant to be called once,
  // since ending it moves the pages out.
  Job(Client& client, std::string base, std::string url, bool feeder)
      : client_(client), base_(std::move(base)), url_(std::move(url)), feeder_(feeder) {}

  // Asks the same address again and again; each 200 hands over the next page, and 404 or 410 says
  // there are no more. A scan from the glass ends after its first 200.
  ScanResult run(const Pacing& pacing) {
    auto page_clock = Clock::now();
    const std::string next = url_ + "/NextDocument";
    while (true) {
      auto r = client_.get(next);
      if (!r) {
        if (pages_.empty()) return tl::unexpected(ScanError::no_answer());
        return normal_end();
      }
      switch (r->status) {
        case 200:
          if (r->body_error) return tl::unexpected(ScanError::failed(*r->body_error));
          if (!r->body.empty()) pages_.push_back(std::move(r->body));
          // Restarted with each page, so the budget limits the wait for one page and not the whole
          // job. By default that is at most about 60 asks, 500 ms apart, in 30 s.
          page_clock = Clock::now();
          // The feeder is asked again while there are 199 pages or fewer, so the 200th ends the
          // scan. The job is then deleted, because the scanner may still hold more.
          if (feeder_ && pages_.size() <= 199) continue;
          (void)client_.remove(url_);
          return normal_end();
        case 404:
        case 410:
          return normal_end();
        case 503:
          if (Clock::now() - page_clock >= pacing.page_budget) return stop(r->status);
          std::this_thread::sleep_for(pacing.page_retry);
          continue;
        default:
          return stop(r->status);
      }
    }
  }

 private:
  // Ends a job that was not refused. Without pages, the scanner's own state is the best
  // explanation, and the fixed answers below are used when it shows none.
  ScanResult normal_end() {
    if (!pages_.empty()) return Scanned{std::move(pages_), std::nullopt};
    if (auto e = status_error(client_, base_)) return tl::unexpected(*e);
    return tl::unexpected(feeder_ ? ScanError::no_paper()
                                  : ScanError::failed("no pages came back"));
  }

  // Ends a job on an unexpected status or a spent budget. Pages already received are kept, with
  // the cause as `stopped`; when the scanner shows no cause, the text for a jam stands in.
  ScanResult stop(long status) {
    (void)client_.remove(url_);
    const auto e = status_error(client_, base_);
    if (!pages_.empty()) return Scanned{std::move(pages_), (e ? *e : ScanError::jammed()).text()};
    if (e) return tl::unexpected(*e);
    return tl::unexpected(ScanError::failed(fmt::format("the scanner stopped ({})", status)));
  }

  Client& client_;
  std::string base_;
  std::string url_;
  bool feeder_;
  std::vector<std::string> pages_;
};

}  // namespace

ScanResult scan(std::string_view base_in, const Scanner& scanner, const ScanOptions& options,
                const Pacing& pacing) {
  const std::string base(without_trailing_slashes(base_in));
  auto made = client(120);
  if (!made) return tl::unexpected(ScanError::failed(made.error()));
  // The Job at the end borrows this client too; `made` lives until the function returns.
  Client& http = *made;
  const auto caps = get_capabilities(http, base);
  if (!caps) return tl::unexpected(caps.error());
  // What the device reports has the last word: a request for the feeder on a device without one
  // scans from the glass.
  const bool feeder = caps->adf && feeder_asked(options.source, scanner);
  const std::string settings =
      scan_settings(*caps, feeder, options.duplex, options.color, clamp_dpi(options.dpi));

  const auto job_start = Clock::now();
  tl::expected<Response, std::string> job;
  while (true) {
    job = http.post_xml(base + "/ScanJobs", settings);
    if (!job) return tl::unexpected(ScanError::no_answer());
    if (job->status == 200 || job->status == 201) break;
    // The time is checked before the sleep, so the last attempt can start up to one retry interval
    // after the budget has run out.
    if (job->status == 503 && Clock::now() - job_start < pacing.job_budget) {
      std::this_thread::sleep_for(pacing.job_retry);
      continue;
    }
    // Asked before the status is judged, so an open cover is reported as such and not as a refused
    // job.
    if (auto e = status_error(http, base)) return tl::unexpected(*e);
    if (job->status == 409 && feeder) return tl::unexpected(ScanError::no_paper());
    if (job->status == 503) return tl::unexpected(ScanError::busy());
    return tl::unexpected(
        ScanError::failed(fmt::format("the scanner refused the job ({})", job->status)));
  }

  const auto no_job = ScanError::failed("the scanner didn't start a job");
  if (!job->location || !visible_ascii(*job->location)) return tl::unexpected(no_job);
  // A Location of just "/" is empty once trimmed, and job_url then gives none.
  auto url = job_url(base, without_trailing_slashes(*job->location));
  if (!url) return tl::unexpected(no_job);
  return Job(http, base, std::move(*url), feeder).run(pacing);
}

}  // namespace fin_scanner::escl
