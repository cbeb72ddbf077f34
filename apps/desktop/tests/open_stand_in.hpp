// open_stand_in.hpp: a stand-in for xdg-open that writes its arguments, one per line, to a file
// of the folder it is given, for as long as it lives.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "open_target.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib::testing {

class OpenStandIn {
 public:
  explicit OpenStandIn(std::filesystem::path folder)
      : script_(folder / "open"), file_(folder / "opened") {
    write_file(script_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                            file_.string() + "\"\n");
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    set_open_command(script_.string());
  }
  ~OpenStandIn() { set_open_command("xdg-open"); }
  OpenStandIn(const OpenStandIn&) = delete;
  OpenStandIn& operator=(const OpenStandIn&) = delete;

  // What the last start was handed (waiting for it a little), then forgets it.
  std::string opened() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(file_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string text = read_file(file_);
    std::filesystem::remove(file_);
    return text;
  }
  bool anything_opened() const { return std::filesystem::exists(file_); }

 private:
  std::filesystem::path script_;
  std::filesystem::path file_;
};

}  // namespace marlow_desktop_lib::testing
