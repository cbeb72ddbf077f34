// Every test process of this suite sees SANE's `test` back end alone (two virtual devices,
// "test:0" and "test:1") and a system bus that is not there, so no DNS-SD daemon answers
// whatever runs on the machine. Set before main, so before the SANE thread starts.
//
// The test back end ends each page by cancelling its reader thread asynchronously, which can
// catch the thread before it frees its buffer: under the address sanitizer that leak of the back
// end's own is not reported. There its reads are also slowed, so that a page ends with the
// reader's own exit and that cancel at once, as with a slow device: the moment the SANE thread's
// early load of the thread unwinder is for (without it about one run in ten hung at exit).
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "fin_core/testing/temp_folder.hpp"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsane-test.so\n";
}
#endif

namespace {

class ScannerEnvironment final : public ::testing::Environment {
 public:
  ScannerEnvironment() {
    fin_core::testing::write_file(folder_ / "dll.conf", "test\n");
    fin_core::testing::write_file(folder_ / "test.conf",
                                  "number_of_devices 2\n"
                                  "mode Gray\n"
                                  "resolution 50.0\n"
                                  "test-picture \"Solid black\"\n"
                                  "geometry_max 200.0\n"
#ifdef __SANITIZE_ADDRESS__
                                  "read-delay true\n"
                                  "read-delay-duration 5000\n"
#endif
    );
    ::setenv("SANE_CONFIG_DIR", folder_.path().c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder_ / "no-bus").string()).c_str(), 1);
  }

  void TearDown() override {
#ifdef __SANITIZE_ADDRESS__
    // Now, while SANE still has its back ends loaded, so their leaks are told by name.
    __lsan_do_leak_check();
#endif
  }

 private:
  fin_core::testing::TempFolder folder_;
};

// gtest owns and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScannerEnvironment);

}  // namespace
