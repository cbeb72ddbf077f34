// The secret-store service with its once-per-build re-save, the database key store, the secrets
// file, and (when the wrapper script provides one) the real Secret Service.
#include "keychain.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "build_info.hpp"
#include "fakes.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib::keychain {
namespace {

using testing::MemoryBackend;
using testing::mode_of;
using testing::read_file;
using testing::TempFolder;

// The order of the fields matters: the service is built from the backend and the marker, and the
// marker file's path from the folder, so those must be declared first. The marker path starts
// unset. Tests set it after the service is built and the service still sees it.
class ServiceRead : public ::testing::Test {
 protected:
  TempFolder folder_;
  MemoryBackend backend_;
  MarkerPath marker_;
  Service service_{"svc", backend_, marker_};
  std::filesystem::path marker_file_ = folder_.path() / "keychain-resaved";
};

// Follows one read through the re-save: the item is fetched, saved again by way of a spare copy
// named with ".resaving", and noted in the marker file. The spare copy must be gone at the end.
TEST_F(ServiceRead, ReSavesOncePerBuildWhenTheMarkerIsSet) {
  backend_.items[{"svc", "database-key"}] = "k";
  marker_.set(marker_file_);
  EXPECT_EQ(service_.read("database-key").value(), "k");
  // The marker file holds the build stamp on its first line and then one service/item line for
  // each item re-saved by that build.
  EXPECT_EQ(read_file(marker_file_), build::stamp() + "\nsvc/database-key\n");
  EXPECT_EQ(backend_.item("svc", "database-key"), "k");
  EXPECT_FALSE(backend_.item("svc", "database-key.resaving"));

  // Clearing the log leaves the second read's calls alone in it. The item is noted for this build,
  // so a single get is expected and no writes.
  backend_.calls.clear();
  EXPECT_EQ(service_.read("database-key").value(), "k");
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"get database-key"});
}

TEST_F(ServiceRead, WithoutAMarkerPathItOnlyReads) {
  backend_.items[{"svc", "database-key"}] = "k";
  EXPECT_EQ(service_.read("database-key").value(), "k");
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"get database-key"});
}

// Setting the path again is ignored without an error, so re-saves noted in one file cannot be
// split over two.
TEST_F(ServiceRead, TheFirstMarkerPathStays) {
  marker_.set(marker_file_);
  marker_.set(folder_.path() / "other");
  EXPECT_EQ(marker_.get(), marker_file_);
}

// The state left by a re-save that stopped between removing the item and writing it back. The read
// must answer from the spare copy, put the item back under its own name and then drop the spare.
TEST_F(ServiceRead, RestoresTheDatabaseKeyFromItsSpareCopy) {
  backend_.items[{"svc", "database-key.resaving"}] = "k";
  marker_.set(marker_file_);
  EXPECT_EQ(service_.read("database-key").value(), "k");
  EXPECT_EQ(backend_.item("svc", "database-key"), "k");
  EXPECT_FALSE(backend_.item("svc", "database-key.resaving"));
}

TEST_F(ServiceRead, AFailedReSaveNeitherChangesTheAnswerNorNotesIt) {
  backend_.items[{"svc", "plaid:1"}] = "token";
  // The trouble is planted on the spare copy's name, so the item itself still reads well and only
  // the re-save fails. With no marker written, the item is not counted as re-saved.
  backend_.garble.insert("plaid:1.resaving");
  marker_.set(marker_file_);
  EXPECT_EQ(service_.read("plaid:1").value(), "token");
  EXPECT_FALSE(std::filesystem::exists(marker_file_));
}

TEST_F(ServiceRead, AnErrorOtherThanAMissingItemReachesTheCallerWithoutAReSave) {
  backend_.fail.insert("database-key");
  marker_.set(marker_file_);
  EXPECT_EQ(service_.read("database-key").error(), "get failed");
  // One call in the log means that neither the spare copy nor a re-save was tried. A failing store
  // must not be mistaken for one without the key.
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"get database-key"});
}

TEST(OsKeyStoreTest, KeepsTheKeyAsTheDatabaseKeyItem) {
  MemoryBackend backend;
  MarkerPath unset;
  OsKeyStore keys(Service("svc", backend, unset));
  // A missing key is a successful read with nothing in it, not an error, so callers can tell "no
  // key yet" from "could not look".
  EXPECT_FALSE(keys.get().value());
  ASSERT_TRUE(keys.set("abc"));
  EXPECT_EQ(backend.item("svc", "database-key"), "abc");
  EXPECT_EQ(keys.get().value(), "abc");
}

TEST(SecretFile, KeepsItemsPrivatelyAndAcrossInstances) {
  TempFolder home;
  // Neither "config" nor "app" exists yet, so the first set has to create the whole path.
  const auto folder = home.path() / "config" / "app";
  auto writer = secret_file(folder);
  ASSERT_TRUE(writer->set("svc", "database-key", "k1"));
  ASSERT_TRUE(writer->set("svc", "plaid:1", "t"));
  // Folder and file must be closed to everyone but the owner, since the file holds the secrets
  // themselves.
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "secrets.json"), 0600u);

  auto reader = secret_file(folder);  // as another process would
  EXPECT_EQ(reader->get("svc", "database-key").value(), "k1");
  EXPECT_FALSE(reader->get("other", "database-key").value());
  ASSERT_TRUE(reader->remove("svc", "plaid:1"));
  // Removing an item that is not there counts as success, so a removal can be repeated.
  ASSERT_TRUE(reader->remove("svc", "plaid:1"));  // already gone
  // The first instance sees what the second removed, so it must look at the file again on each
  // read and not answer from memory.
  EXPECT_FALSE(writer->get("svc", "plaid:1").value());
}

TEST(SecretFile, ADamagedFileIsReportedAndNeverOverwritten) {
  TempFolder home;
  std::filesystem::create_directories(home.path() / "app");
  const auto file = home.path() / "app" / "secrets.json";
  // JSON cut off before its closing braces, as an interrupted write would leave it.
  std::ofstream(file) << "{\"svc\": {\"database-key\": \"k1\"";
  auto store = secret_file(home.path() / "app");
  const std::string damaged = "the secrets file " + file.string() + " is damaged: ";
  // rfind with position 0 tests for a prefix, because the reason for the damage follows the fixed
  // part of the message.
  EXPECT_EQ(store->get("svc", "database-key").error().rfind(damaged, 0), 0u);
  EXPECT_EQ(store->set("svc", "database-key", "k2").error().rfind(damaged, 0), 0u);
  // The key may still be readable by hand in the damaged text, so a refused set must leave each
  // byte as it was.
  EXPECT_EQ(read_file(file), "{\"svc\": {\"database-key\": \"k1\"");
}

TEST(SecretServiceProbe, NoServiceOnTheBusMeansNone) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marlow-test-bus", 1);
  ::unsetenv("DISPLAY");
  // With no service to talk to, the probe returns a null pointer and no error, so callers have to
  // test the result before using it.
  EXPECT_EQ(secret_service(), nullptr);
}

// These run against a real gnome-keyring, started by tests/with_secret_service.sh.
class SecretService : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, so the tests can use the
  // backend without checking it for null.
  void SetUp() override {
    if (std::getenv("MARLOW_SECRET_SERVICE") == nullptr)
      GTEST_SKIP() << "needs with_secret_service.sh";
    backend_ = secret_service();
    ASSERT_NE(backend_, nullptr) << "no secret service answers";
  }
  std::unique_ptr<Backend> backend_;
  // A service of each test's own: items outlive a test within the session.
  const std::string name_ = std::string("app.marlow.desktop.test.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(SecretService, StoresReadsAndRemovesItems) {
  EXPECT_FALSE(backend_->get(name_, "database-key").value());
  ASSERT_TRUE(backend_->set(name_, "database-key", "k1"));
  // Setting the same name again must replace the value and not leave two items under one name; the
  // read below expects "k2".
  ASSERT_TRUE(backend_->set(name_, "database-key", "k2"));  // replaces
  ASSERT_TRUE(backend_->set(name_, "plaid:1", "t"));
  EXPECT_EQ(backend_->get(name_, "database-key").value(), "k2");
  EXPECT_FALSE(backend_->get("another.service", "database-key").value());
  ASSERT_TRUE(backend_->remove(name_, "plaid:1"));
  ASSERT_TRUE(backend_->remove(name_, "plaid:1"));
  EXPECT_FALSE(backend_->get(name_, "plaid:1").value());
  EXPECT_EQ(backend_->get(name_, "database-key").value(), "k2");
}

TEST_F(SecretService, TheDatabaseKeyIsMadeOnceRecoveredAndReSaved) {
  TempFolder folder;
  MarkerPath marker;
  marker.set(folder.path() / "keychain-resaved");
  // The service works on the fixture's backend, which outlives the key store made here.
  OsKeyStore keys(Service(name_, *backend_, marker));
  auto made = keystore::key_or_create(keys);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(made->made_now);
  // The second call finds the stored key, so it reports made_now as false and returns the same
  // text. A new key here would no longer open a database encrypted with the first.
  auto again = keystore::key_or_create(keys);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->made_now);
  EXPECT_EQ(again->text, made->text);
  // Reading the key was enough to trigger the re-save and its note, with no separate call.
  EXPECT_EQ(read_file(folder.path() / "keychain-resaved"),
            build::stamp() + "\n" + name_ + "/database-key\n");

  // Lost halfway through a re-save: only the spare copy is left.
  ASSERT_TRUE(backend_->set(name_, "database-key.resaving", made->text));
  ASSERT_TRUE(backend_->remove(name_, "database-key"));
  // The marker already lists this key for the current build, yet the spare copy is still used:
  // recovery does not depend on whether a re-save is due.
  EXPECT_EQ(keys.get().value(), made->text);
  EXPECT_EQ(backend_->get(name_, "database-key").value(), made->text);
  EXPECT_FALSE(backend_->get(name_, "database-key.resaving").value());
}

}  // namespace
}  // namespace marlow_desktop_lib::keychain
