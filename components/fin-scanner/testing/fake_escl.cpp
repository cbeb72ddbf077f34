// fake_escl.cpp: the fake eSCL scanner over cpp-httplib.
#include "fin_scanner/testing/fake_escl.hpp"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fin_scanner::testing {

// The widths and heights are in 1/300 inch: 2550 by 3300 is 8.5 by 11 inches. The feeder part
// lists no resolutions or formats of its own, unlike the platen.
std::string letter_capabilities() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<scan:ScannerCapabilities xmlns:scan="http://schemas.hp.com/imaging/escl/2011/05/03" xmlns:pwg="http://www.pwg.org/schemas/2010/12/sm">
  <pwg:Version>2.63</pwg:Version>
  <pwg:MakeAndModel>Fake Office Scanner</pwg:MakeAndModel>
  <scan:Platen>
    <scan:PlatenInputCaps>
      <scan:MaxWidth>2550</scan:MaxWidth>
      <scan:MaxHeight>3300</scan:MaxHeight>
      <scan:SettingProfiles><scan:SettingProfile>
        <scan:DocumentFormats>
          <pwg:DocumentFormat>image/jpeg</pwg:DocumentFormat>
          <pwg:DocumentFormat>application/pdf</pwg:DocumentFormat>
        </scan:DocumentFormats>
        <scan:SupportedResolutions><scan:DiscreteResolutions>
          <scan:DiscreteResolution><scan:XResolution>150</scan:XResolution><scan:YResolution>150</scan:YResolution></scan:DiscreteResolution>
          <scan:DiscreteResolution><scan:XResolution>300</scan:XResolution><scan:YResolution>300</scan:YResolution></scan:DiscreteResolution>
          <scan:DiscreteResolution><scan:XResolution>600</scan:XResolution><scan:YResolution>600</scan:YResolution></scan:DiscreteResolution>
        </scan:DiscreteResolutions></scan:SupportedResolutions>
      </scan:SettingProfile></scan:SettingProfiles>
    </scan:PlatenInputCaps>
  </scan:Platen>
  <scan:Adf>
    <scan:AdfSimplexInputCaps>
      <scan:MaxWidth>2550</scan:MaxWidth>
      <scan:MaxHeight>3300</scan:MaxHeight>
    </scan:AdfSimplexInputCaps>
  </scan:Adf>
</scan:ScannerCapabilities>)";
}

std::string status_document(std::string_view state, std::string_view adf_state) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<scan:ScannerStatus xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
      "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\">\n"
      "  <pwg:Version>2.63</pwg:Version>\n  <pwg:State>" +
      std::string(state) + "</pwg:State>\n";
  // An empty feeder state leaves the element out altogether, as a scanner without a feeder would,
  // rather than sending it empty.
  if (!adf_state.empty())
    doc += "  <scan:AdfState>" + std::string(adf_state) + "</scan:AdfState>\n";
  return doc + "</scan:ScannerStatus>";
}

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// State shared between the test's thread and the server's. The mutex guards everything declared
// below it; port needs no lock because it is set before the server thread starts and never changes
// afterwards.
struct FakeEscl::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  Reply capabilities{200, letter_capabilities(), {}};
  std::string status = status_document("Idle");
  std::vector<Reply> jobs{Reply{201, {}, "/eSCL/ScanJobs/1"}};
  std::size_t next_job = 0;
  std::vector<Reply> pages;
  std::size_t next_page = 0;
  std::vector<Request> requests;

  // Picks the answer under the lock and returns it as a copy, so a test may replace the scripts
  // while serve() is still writing the response. The request is recorded before it is matched, so
  // requests that end in 404 are counted too.
  Reply answer(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    requests.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type")});
    // Paths are matched by their ending, which lets a scripted Location name any job path.
    if (req.method == "GET" && ends_with(req.path, "/ScannerCapabilities")) return capabilities;
    if (req.method == "GET" && ends_with(req.path, "/ScannerStatus")) return {200, status, {}};
    if (req.method == "POST" && ends_with(req.path, "/ScanJobs")) {
      // With two scripted answers, requests get the first, the second, then the second again. The
      // list must never be empty, or size() - 1 would wrap around; script_jobs() refuses an empty
      // one.
      const Reply& r = jobs[std::min(next_job, jobs.size() - 1)];
      ++next_job;
      return r;
    }
    if (req.method == "GET" && ends_with(req.path, "/NextDocument")) {
      // Pages come from one queue whatever job the path names, so a second job carries on where
      // the first left off.
      if (next_page < pages.size()) return pages[next_page++];
      return {404, {}, {}};
    }
    if (req.method == "DELETE") return {200, {}, {}};
    return {404, {}, {}};
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    const Reply r = answer(req);
    res.status = r.status;
    if (!r.location.empty()) res.set_header("Location", r.location);
    // The content type follows from how the body starts, as rfind with position 0 is a prefix
    // test. Anything else, an empty body included, goes out as image/jpeg.
    res.set_content(r.body, r.body.rfind("%PDF", 0) == 0    ? "application/pdf"
                            : r.body.rfind("<?xml", 0) == 0 ? "text/xml"
                                                            : "image/jpeg");
  }
};

FakeEscl::FakeEscl() : impl_(std::make_unique<Impl>()) {
  // The handlers hold a plain pointer to the Impl; it stays valid because the destructor joins the
  // server thread before impl_ is released.
  auto* impl = impl_.get();
  const auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
    impl->serve(req, res);
  };
  // httplib closes a kept-alive connection after a limited number of requests; the high limit lets
  // a long exchange stay on one connection.
  impl->server.set_keep_alive_max_count(100'000);
  impl->server.set_tcp_nodelay(true);  // else each answer waits out a delayed acknowledgement
  // All paths are caught, so unknown ones also reach answer() and its record.
  impl->server.Get(".*", handler);
  impl->server.Post(".*", handler);
  impl->server.Delete(".*", handler);
  // Binding here, before the thread starts, makes the port known as soon as the constructor
  // returns.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  // Thrown while no thread is running yet: the destructor does not run after a failed constructor,
  // and destroying a joinable std::thread would end the program.
  if (impl->port <= 0) throw std::runtime_error("the fake scanner could not listen");
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // A stop before the server loop runs would be lost, and the loop would never end.
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeEscl::~FakeEscl() {
  // The stop must come first, since it is what makes listen_after_bind() return; join() would
  // otherwise wait forever.
  impl_->server.stop();
  impl_->thread.join();
}

int FakeEscl::port() const {
  return impl_->port;
}
std::string FakeEscl::origin() const {
  return "http://127.0.0.1:" + std::to_string(port());
}
std::string FakeEscl::base() const {
  return origin() + "/eSCL";
}

void FakeEscl::set_capabilities(Reply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->capabilities = std::move(reply);
}
void FakeEscl::set_status(std::string document) {
  std::lock_guard lock(impl_->mutex);
  impl_->status = std::move(document);
}
void FakeEscl::script_jobs(std::vector<Reply> replies) {
  std::lock_guard lock(impl_->mutex);
  // Checked before anything changes, so a refused call leaves the earlier script and its position
  // in place.
  if (replies.empty()) throw std::invalid_argument("script at least one job answer");
  impl_->jobs = std::move(replies);
  impl_->next_job = 0;
}
void FakeEscl::script_pages(std::vector<Reply> replies) {
  std::lock_guard lock(impl_->mutex);
  impl_->pages = std::move(replies);
  // A new script starts at its first page, however many of the old one were served.
  impl_->next_page = 0;
}

// Returns a copy, so the caller can walk through it while the server goes on recording.
std::vector<Request> FakeEscl::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t FakeEscl::count(std::string_view method, std::string_view suffix) const {
  std::lock_guard lock(impl_->mutex);
  std::size_t n = 0;
  for (const auto& r : impl_->requests)
    if (r.method == method && ends_with(r.path, suffix)) ++n;
  return n;
}

// Clears the record alone; the job and page scripts keep their positions.
void FakeEscl::forget_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace fin_scanner::testing
