// fin_core/reown_log.hpp: the note of the keychain items re-saved under one build, kept in a
// marker file ("keychain-resaved" in the data folder).
//
// The file holds the build's stamp on the first line, then one item name per line, every line
// ending with a line feed (a carriage return before it is ignored). A missing or unreadable file,
// or one whose first line is not exactly the current stamp, lists nothing, and the next note
// replaces it whole. It is only a note: a lost one makes an item be re-saved once more.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_core {

class ReownLog {
 public:
  // Touches no file.
  ReownLog(std::filesystem::path marker, std::string stamp)
      : marker_(std::move(marker)), stamp_(std::move(stamp)) {}

  // The items noted under the current stamp, in file order.
  std::vector<std::string> items() const;
  bool done(std::string_view item) const;
  // Notes `item` once, rewriting the whole file; nothing is written when it is noted already.
  // Notes from several threads of the process are serialised. The error is the file system's
  // description, for the caller to log.
  [[nodiscard]] tl::expected<void, std::string> mark(std::string_view item) const;

  const std::filesystem::path& path() const { return marker_; }
  const std::string& stamp() const { return stamp_; }

 private:
  std::filesystem::path marker_;
  std::string stamp_;
};

}  // namespace fin_core
