// reown_log.hpp: the note of the keychain items re-saved under one build, in the marker file
// "keychain-resaved" of the data folder.
//
// The file holds the build's stamp on the first line, then one item key per line, every line
// ending with a line feed. A file of another build (or none) counts as empty, and the next note
// replaces it whole. It is only a note: a lost one makes an item be re-saved once more.
// (fin-app carries the same record as fin_app::keystore::ReownLog; this one serves the desktop
// layer, which does not link fin-app yet.)
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::keychain {

class ReownLog {
 public:
  ReownLog(std::filesystem::path marker, std::string stamp);

  // The keys noted under the current stamp, in file order.
  std::vector<std::string> items() const;
  bool done(std::string_view key) const;
  // Notes `key` once; the error is the file system's description. Notes from several threads
  // are serialised.
  [[nodiscard]] tl::expected<void, std::string> mark(std::string_view key) const;

 private:
  std::filesystem::path marker_;
  std::string stamp_;
};

}  // namespace marlow_desktop_lib::keychain
