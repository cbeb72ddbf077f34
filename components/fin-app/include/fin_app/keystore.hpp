// fin_app/keystore.hpp: the marker file in which the desktop layer notes which keychain items it
// has already re-saved under the running build.
//
// The file is plain text: the first line is the stamp of the build that wrote it, each further
// line one item's name. A missing or unreadable file, or one whose first line is not exactly the
// current stamp, lists nothing, so a new build re-saves every item once.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"

namespace fin_app::keystore {

class ReownLog {
 public:
  // Touches no file.
  ReownLog(std::filesystem::path path, std::string stamp)
      : path_(std::move(path)), stamp_(std::move(stamp)) {}

  // True when the file lists `item` under the current stamp.
  bool done(std::string_view item) const;
  // Adds `item` under the current stamp, rewriting the whole file (a file of another stamp
  // starts over). Nothing is written when it is listed already. The error is the file
  // system's text, for the caller to log.
  Result<void> mark(std::string_view item) const;

  const std::filesystem::path& path() const { return path_; }
  const std::string& stamp() const { return stamp_; }

 private:
  std::filesystem::path path_;
  std::string stamp_;
};

}  // namespace fin_app::keystore
