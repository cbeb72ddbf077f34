// Staging an update package: downloaded over TLS from a fake server, verified against a key
// made by the minisign tool, and kept only when it matches.
#include "fin_service/update_package.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>

#include "fin_net/curl_client.hpp"
#include "fin_net/testing/fake_server.hpp"
#include "minisign_signer.hpp"

namespace {

using namespace fin_service::updates;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;
namespace fs = std::filesystem;

// The error_code form turns a missing folder into an empty list instead of an exception, so
// "nothing kept" reads the same whether or not the folder was made. Sorting is needed because
// directory order is unspecified.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Signs good.deb once with a fresh key and gives that signature to each release, so bad.deb is a
// package whose signature belongs to other content. The constructor doesn't create the updates
// folder; staging has to.
class StageTest : public ::testing::Test {
 protected:
  StageTest() : server_(tls_), client_(fin_net::ClientOptions{tls_.cert(), "Marlow"}) {
    write_file(source_ / "good.deb", std::string(200'000, 'd'));
    // As long as good.deb and different only in its last byte, so neither a size check nor a look
    // at the beginning would tell them apart.
    write_file(source_ / "bad.deb", std::string(199'999, 'd') + "X");
    // The signature is taken from the file on disk, so good.deb has to be written first.
    signature_ = fin_service::testing::to_base64(signer_.sign(source_ / "good.deb"));
    key_ = *fin_service::minisign::read_public_key(signer_.update_key());
    server_.server().Get(R"(/(good|bad)\.deb)",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           // Counts requests so that a test can tell a reused package from a new
                           // download. It is atomic because the handler runs on a server thread.
                           ++downloads_;
                           res.set_content(read_file(source_ / (req.matches[1].str() + ".deb")),
                                           "application/octet-stream");
                         });
    // Announces 600 MiB (629,145,600 bytes), above the limit of 536,870,912, but the provider
    // gives up at once. The refusal therefore can't depend on receiving that much data.
    server_.server().Get("/huge.deb", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(600ull * 1024 * 1024, "application/octet-stream",
                               [](size_t, size_t, httplib::DataSink&) { return false; });
    });
    server_.server().Get("/gone.deb",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 410; });
    server_.start();
  }
  ~StageTest() override { server_.stop(); }  // before the members its handlers use

  Release release(const std::string& path, std::string version = "1.2.0") {
    Release r;
    r.version = version;
    // Text starting with "http" is taken as a full address, which lets a case leave the TLS
    // server's scheme; anything else is a path on the fake server.
    r.url = path.rfind("http", 0) == 0 ? path : server_.url(path);
    r.signature = signature_;
    return r;
  }

  std::string outcome(const Release& r) {
    // Cleared first, so what a test reads afterwards is the progress of this call and not of an
    // earlier one.
    last_progress_ = {};
    const auto got = stage(client_, updates_, r, key_,
                           [&](std::uint64_t done, std::optional<std::uint64_t> total) {
                             last_progress_ = {done, total};
                           });
    if (!got) return got.error().text();
    return got->to_json().dump();
  }

  fin_net::testing::NoProxy no_proxy_;
  TempFolder folder_;
  // Initialised from folder_, so folder_ has to stay declared above both paths.
  fs::path source_ = folder_.path();
  fs::path updates_ = folder_ / "data" / "Updates";
  fin_net::testing::TestCertificate tls_;
  fin_net::testing::FakeServer server_;
  fin_net::CurlClient client_;
  fin_service::testing::MinisignSigner signer_;
  fin_service::minisign::PublicKey key_;
  std::string signature_;
  std::atomic<int> downloads_{0};
  std::pair<std::uint64_t, std::optional<std::uint64_t>> last_progress_;
};

TEST_F(StageTest, KeepsAVerifiedPackageUnderItsVersionAndReusesIt) {
  const std::string staged = (updates_ / "marlow-1.2.0.deb").string();
  EXPECT_EQ(outcome(release("/good.deb")), R"({"version":"1.2.0","file":")" + staged + R"("})");
  // The last progress report has to reach the full size, with the total taken from the server's
  // answer.
  EXPECT_EQ(last_progress_.first, 200'000u);
  EXPECT_EQ(last_progress_.second, 200'000u);
  EXPECT_EQ(names_in(updates_), std::vector<std::string>{"marlow-1.2.0.deb"});
  struct stat st {};
  ASSERT_EQ(::stat(staged.c_str(), &st), 0);
  // The mask leaves only the permission bits: the package is for its owner alone, and so is the
  // folder, checked below.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(updates_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same release again: verified from the folder, not downloaded.
  EXPECT_EQ(outcome(release("/good.deb")), R"({"version":"1.2.0","file":")" + staged + R"("})");
  // Still one request after two calls, so the second result came from the staged file.
  EXPECT_EQ(downloads_, 1);

  // A staged file that no longer matches is fetched again.
  write_file(updates_ / "marlow-1.2.0.deb", "damaged");
  EXPECT_EQ(outcome(release("/good.deb")), R"({"version":"1.2.0","file":")" + staged + R"("})");
  EXPECT_EQ(downloads_, 2);
  // The full size shows that the damaged file was replaced, not merely reported as staged.
  EXPECT_EQ(read_file(staged).size(), 200'000u);
}

TEST_F(StageTest, KeepsNothingUnverifiedOrFromAnUncheckedSource) {
  // Each case has one fault, so its message shows which check refused it. The version with "../"
  // comes with a good package and signature, so only the rule for file names can stop it.
  const std::tuple<const char*, Release, std::string> cases[] = {
      {"tampered", release("/bad.deb"),
       "The update could not be installed: the package does not match its signature"},
      {"plain http", release("http://127.0.0.1:" + std::to_string(server_.port()) + "/good.deb"),
       "The update could not be downloaded: the package address isn't https"},
      {"too large", release("/huge.deb"),
       "The update could not be downloaded: the package is larger than 536870912 bytes"},
      {"gone", release("/gone.deb"), "The update could not be downloaded: the server answered 410"},
      {"version naming a path", release("/good.deb", "1.2.0/../../../evil"),
       "The update could not be installed: 1.2.0/../../../evil isn't a version Marlow can name a "
       "file after"},
      {"unreadable signature",
       [&] {
         // Only the signature is spoiled; the address still leads to the good package.
         Release r = release("/good.deb");
         r.signature = "garbage";
         return r;
       }(),
       "The update could not be installed: the signature is not a minisign signature"},
  };
  for (const auto& [name, r, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(r), want);
    // Checked after each case because they share one folder. It also catches a partial download
    // left behind by a refusal.
    EXPECT_EQ(names_in(updates_), std::vector<std::string>{});
  }
}

TEST_F(StageTest, RemovesStalePackagesAndLeftoverDownloadsAtStart) {
  fs::create_directories(updates_);
  for (const char* name :
       {"marlow-0.9.0.deb", "marlow-1.0.0.deb", "marlow-1.0.1.deb", "marlow-1.0.0-rc.1.deb",
        ".marlow-1.0.1.deb.download-a1b2c3", "marlow-notes.deb", "other.deb"})
    write_file(updates_ / name, "x");
  // With 1.0.0 running, 0.9.0, 1.0.0 and 1.0.0-rc.1 go because none is newer, and 1.0.1 stays. The
  // hidden partial download goes although it names 1.0.1. Files whose names hold no version are
  // left alone.
  remove_stale(updates_, "1.0.0");
  EXPECT_EQ(names_in(updates_),
            (std::vector<std::string>{"marlow-1.0.1.deb", "marlow-notes.deb", "other.deb"}));
  remove_stale(folder_ / "absent", "1.0.0");  // no folder: nothing to do
}

// The version becomes part of a path, so text with a slash gives no name at all instead of a
// cleaned-up one. Pre-release and build parts are kept in the name, so such builds don't overwrite
// each other.
TEST(StagedName, OnlyACheckedVersionNamesAFile) {
  EXPECT_EQ(staged_name("1.2.0"), "marlow-1.2.0.deb");
  EXPECT_EQ(staged_name("1.2.0-rc.1+b7"), "marlow-1.2.0-rc.1+b7.deb");
  EXPECT_EQ(staged_name("../1.2.0"), std::nullopt);
  EXPECT_EQ(staged_name("1.2.0/x"), std::nullopt);
}

}  // namespace
