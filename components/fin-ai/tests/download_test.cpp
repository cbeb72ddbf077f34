// Model downloads against a file server on 127.0.0.1 that the test starts: resume with Range,
// 200 over a partial file, 416, digest mismatch, the size cap, a stall, a silent server, pause
// and cancel; and the capped body reader.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <thread>

#include "fin_ai/download.hpp"
#include "fin_ai/http_body.hpp"
#include "fin_ai/manager.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fin_ai::catalog::ModelEntry;
using fin_ai::manager::DownloadState;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;

// Hashes the whole string in one call and turns the raw digest into hex text, the form in which
// entry() fills the expected sha256.
std::string sha256_hex(const std::string& bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return fin_ai::download::hex(d);
}

// A small file served at several paths that each behave in one way.
class FileServer {
 public:
  // The handlers are all registered before the listening thread starts. The port is bound first,
  // so url() is correct as soon as the constructor returns, and the closing loop waits until the
  // server really accepts requests.
  FileServer() {
    // 3000 bytes of the repeating alphabet, so the byte at offset 1000 is 'm' (1000 % 26 = 12). A
    // resume that loses or repeats bytes gives a different file.
    for (int i = 0; i < 3000; ++i) body_ += static_cast<char>('a' + i % 26);
    server_.Get("/model.gguf", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // The server library answers ranges itself: 206 for a part, 416 past the end.
      res.set_content(body_, "application/octet-stream");
    });
    server_.Get("/ignores-range", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content(body_, "application/octet-stream");
    });
    // A download through here is recorded twice if the client follows the redirect: once for this
    // path and once for /model.gguf.
    server_.Get("/moved", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_redirect("/model.gguf");
    });
    server_.Get("/missing",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // 400 times the 3000 bytes that entry() declares, since the entry's size is taken from body()
    // whatever the path.
    server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1'200'000, 'x'), "application/octet-stream");
    });
    // Sent chunked, so no total length is announced; the client gets 100 bytes and then nothing
    // while the connection stays open.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](std::size_t, httplib::DataSink& sink) {
                                         sink.write(body_.data(), 100);
                                         hold();
                                         sink.done();
                                         return true;
                                       });
    });
    // Not even a status line goes out during the hold. The 500 is set only afterwards, when a
    // client with test_limits() has already given up.
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      hold();
      res.status = 500;
    });
    // Any free port will do, so test programs running side by side do not collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // The flag comes first so that handlers waiting in hold() return within about 10 ms. Otherwise
  // the join could last as long as the longest hold. The thread must be joined before the members
  // it uses are destroyed.
  ~FileServer() {
    released_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  const std::string& body() const { return body_; }
  // Returns a copy taken under the lock, because the handlers append from the server's own
  // threads.
  std::vector<std::string> ranges() {
    const std::lock_guard lock(mutex_);
    return ranges_;
  }

 private:
  // A request without a Range header is stored as an empty string, so the list shows both how many
  // requests came and which of them asked for the whole file.
  void record(const httplib::Request& req) {
    const std::lock_guard lock(mutex_);
    ranges_.push_back(req.get_header_value("Range"));
  }
  // Holds a reply back for at most three seconds, or until the server stops.
  void hold() const {
    // Three seconds outlast the one-second wait of test_limits(), so the client's limit ends the
    // transfer and not the server.
    for (int i = 0; i < 300 && !released_; ++i) std::this_thread::sleep_for(10ms);
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Filled in the constructor before the server thread exists and not changed after that, so the
  // handlers read it without the lock.
  std::string body_;
  // Guards ranges_ alone.
  std::mutex mutex_;
  std::vector<std::string> ranges_;
  // Atomic because the test's thread sets it while server threads poll it.
  std::atomic<bool> released_{false};
};

// The one-second wait is short enough for a test and appears in the stall message that Failures
// expects.
fin_ai::download::Limits test_limits() {
  fin_ai::download::Limits l;
  l.wait = 1s;
  l.poll = 20ms;
  // Without this the test server's http address is refused, as PlainHttpIsRefusedOutsideTests
  // shows with default limits.
  l.plain_http_on_loopback = true;
  return l;
}

// Each test gets its own server, folder and state. Members are destroyed in reverse order, so the
// state goes before the folder and the server it worked with.
struct Download : ::testing::Test {
  FileServer server;
  TempFolder dir;
  DownloadState state{test_limits()};
  // Size and digest always describe body(), so a path that serves anything else fails against its
  // entry. A digest passed in replaces the right one.
  ModelEntry entry(const char* path, std::optional<std::string> digest = std::nullopt) {
    ModelEntry e;
    e.id = "tiny";
    e.file = "tiny.gguf";
    e.size_bytes = server.body().size();
    e.url = server.url(path);
    e.sha256 = digest ? *digest : sha256_hex(server.body());
    return e;
  }
  // Runs a whole download on the calling thread and returns its error text, empty on success.
  // begin() has to succeed first, so an earlier download must have ended. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::string run(const ModelEntry& e) {
    EXPECT_TRUE(state.begin(e));
    state.run(e, dir.path());
    return state.progress().error;
  }
  fs::path file() const { return dir / "tiny.gguf"; }
  fs::path partial() const { return dir / "tiny.gguf.partial"; }
};

TEST_F(Download, FreshFileIsVerifiedAndMovedIntoPlace) {
  EXPECT_EQ(run(entry("/moved")), "");
  EXPECT_EQ(read_file(file()), server.body());
  EXPECT_FALSE(fs::exists(partial()));
  const auto p = state.progress();
  EXPECT_FALSE(p.running);
  // Comparing the dumped text pins the key names and their order as well as the values.
  EXPECT_EQ(p.to_json().dump(), R"({"running":false,"downloadedMb":0,"totalMb":0,"error":""})");
  // Present and whole: nothing is asked again.
  const auto asked = server.ranges().size();
  EXPECT_EQ(run(entry("/model.gguf")), "");
  EXPECT_EQ(server.ranges().size(), asked);
}

TEST_F(Download, ResumesFromThePartialFile) {
  // The first 1000 bytes are genuine, so only the 2000 from offset 1000 on are missing.
  write_file(partial(), server.body().substr(0, 1000));
  EXPECT_EQ(run(entry("/model.gguf")), "");
  // Exactly one entry: the rest was fetched once and the whole file was not asked for again.
  EXPECT_EQ(server.ranges(), std::vector<std::string>{"bytes=1000-"});
  EXPECT_EQ(read_file(file()), server.body());
}

TEST_F(Download, ServerIgnoringTheRangeRewritesTheFile) {
  write_file(partial(), "garbage that is not the start of the file");
  EXPECT_EQ(run(entry("/ignores-range")), "");
  EXPECT_EQ(read_file(file()), server.body());
}

TEST_F(Download, CompletePartialFileAnsweredWith416IsRenamed) {
  write_file(partial(), server.body());
  EXPECT_EQ(run(entry("/model.gguf")), "");
  // Offsets run from 0 to 2999, so 3000 lies just past the end. The single request shows that the
  // file was completed from what was on disk.
  EXPECT_EQ(server.ranges(), std::vector<std::string>{"bytes=3000-"});
  EXPECT_EQ(read_file(file()), server.body());
}

TEST_F(Download, WrongResumedFileIsFetchedWholeOnce) {
  // The length is plausible but the bytes are wrong: 1000 old and 2000 fetched bytes add up to the
  // expected 3000, so only the digest can reveal it.
  write_file(partial(), std::string(1000, 'z'));
  EXPECT_EQ(run(entry("/model.gguf")), "");
  // The empty second entry is the retry without a Range header.
  EXPECT_EQ(server.ranges(), (std::vector<std::string>{"bytes=1000-", ""}));
  EXPECT_EQ(read_file(file()), server.body());
}

// The order matters, as all steps share one folder. A finished tiny.gguf would make later runs ask
// nothing, and the partial file that /stall leaves would turn a later run into a resume, so that
// step is last.
TEST_F(Download, Failures) {
  EXPECT_EQ(run(entry("/model.gguf", std::string(64, '0'))),
            "invalid input: tiny.gguf: checksum does not match, file discarded");
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(run(entry("/missing")), "download failed: server answered 404 Not Found");
  EXPECT_EQ(run(entry("/huge")),
            "invalid input: tiny.gguf: the download is larger than expected, so it was stopped");
  // An oversized download leaves nothing behind, unlike the stalled one below.
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_EQ(run(entry("/silent")), "download failed: the server did not answer");
  EXPECT_EQ(run(entry("/stall")), "download failed: the server stopped sending for 1 seconds");
  EXPECT_EQ(read_file(partial()).size(), 100U);  // kept for a resume
}

// The address and the digest are both optional, and lacking either one is enough to refuse.
// /model.gguf records each request, so the empty list proves that none was sent.
TEST_F(Download, UnpublishedModelSendsNothing) {
  auto e = entry("/model.gguf");
  e.url.reset();
  EXPECT_EQ(run(e), "invalid input: model tiny is not published yet");
  e = entry("/model.gguf");
  e.sha256.reset();
  EXPECT_EQ(run(e), "invalid input: model tiny is not published yet");
  EXPECT_TRUE(server.ranges().empty());
}

TEST_F(Download, PlainHttpIsRefusedOutsideTests) {
  // Built with the default limits, not with test_limits().
  DownloadState production;
  const auto e = entry("/model.gguf");
  ASSERT_TRUE(production.begin(e));
  production.run(e, dir.path());
  EXPECT_EQ(production.progress().error,
            "invalid input: the download address of model tiny is not an HTTPS address");
  EXPECT_TRUE(server.ranges().empty());
  // The flag admits plain http for a loopback host only: another host stays refused with it set,
  // and so does another scheme on 127.0.0.1.
  EXPECT_TRUE(fin_ai::download::acceptable_address("https://host.example/f.gguf", false));
  EXPECT_FALSE(fin_ai::download::acceptable_address("http://host.example/f.gguf", true));
  EXPECT_FALSE(fin_ai::download::acceptable_address("ftp://127.0.0.1/f.gguf", true));
}

// begin() alone marks the state as running; run() is not called here, so the second begin() is
// refused on that mark.
TEST_F(Download, OneAtATime) {
  const auto e = entry("/stall");
  ASSERT_TRUE(state.begin(e));
  EXPECT_EQ(state.begin(e).error(), "A download is already running.");
  EXPECT_TRUE(state.progress().running);
  EXPECT_EQ(state.progress().total_mb, 0U);
}

TEST_F(Download, PauseKeepsThePartialFileAndCancelRemovesIt) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "pause");
    const auto e = entry("/stall");
    ASSERT_TRUE(state.begin(e));
    std::thread runner([&] { state.run(e, dir.path()); });
    // file_size() throws for a missing file, so existence is tested first.
    while (!fs::exists(partial()) || fs::file_size(partial()) < 100)
      std::this_thread::sleep_for(5ms);
    const auto asked = std::chrono::steady_clock::now();
    cancel ? state.cancel() : state.pause();
    runner.join();
    // Half the one-second wait, so the stop must come from the request and not from the stall
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    // Neither pausing nor cancelling counts as a failure.
    EXPECT_EQ(state.progress().error, "");
    EXPECT_EQ(fs::exists(partial()), !cancel);
  }
  write_file(partial(), "left over");
  state.cancel();  // nothing runs, and no partial path is known yet
  EXPECT_TRUE(fs::exists(partial()));
}

TEST(HttpBody, ReadCapped) {
  // Builds a body source that hands out at most n bytes a call and returns 0 once the data is used
  // up, which marks the end.
  const auto reader = [](std::string data) {
    // Shared, so that copies of the callable go on from one common position.
    auto pos = std::make_shared<std::size_t>(0);
    return [data, pos](char* buf, std::size_t n) -> tl::expected<std::size_t, std::string> {
      const std::size_t k = std::min(n, data.size() - *pos);
      std::copy_n(data.data() + *pos, k, buf);
      *pos += k;
      return k;
    };
  };
  // A body of exactly the cap passes and one byte more fails. No length is declared here, so the
  // excess is found while reading.
  const auto exact =
      fin_ai::http_body::read_capped(reader(std::string(1'000'000, 'a')), std::nullopt, 1'000'000);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), 1'000'000U);
  EXPECT_EQ(
      fin_ai::http_body::read_capped(reader(std::string(1'000'001, 'a')), std::nullopt, 1'000'000)
          .error(),
      "the reply was larger than 1000 KB");
  // A declared length over the cap must be refused before the first read, which the spy would
  // notice.
  bool read_at_all = false;
  const fin_ai::http_body::Read spy = [&](char*,
                                          std::size_t) -> tl::expected<std::size_t, std::string> {
    read_at_all = true;
    return 0;
  };
  EXPECT_EQ(fin_ai::http_body::read_capped(spy, 1'000'001, 1'000'000).error(),
            "the reply was larger than 1000 KB");
  EXPECT_FALSE(read_at_all);
  // The byte 0xFF is not valid UTF-8 and becomes U+FFFD, three bytes long, so three bytes in give
  // five bytes out.
  EXPECT_EQ(*fin_ai::http_body::read_capped(reader("ok\xff"), 3, 10), "ok\xEF\xBF\xBD");
}

}  // namespace
