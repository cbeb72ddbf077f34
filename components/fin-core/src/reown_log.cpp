// reown_log.cpp: reading and rewriting the marker file.
#include "fin_core/reown_log.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <sstream>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"

namespace fin_core {

namespace {

// Serialises the marker file's read-and-rewrite within the process.
std::mutex marker_lock;

// Drops one trailing carriage return, so a marker file with CRLF line ends reads the same.
std::string without_return(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The first line must equal the stamp, or the whole list counts as empty. A file that cannot be
// read gives the same answer. The caller must hold marker_lock.
std::vector<std::string> read_items(const std::filesystem::path& marker, std::string_view stamp) {
  const auto text = file_io::read_file(marker, SIZE_MAX, "");
  if (!text) return {};
  std::istringstream in(*text);
  std::string line;
  if (!std::getline(in, line) || without_return(line) != stamp) return {};
  std::vector<std::string> items;
  while (std::getline(in, line)) {
    line = without_return(std::move(line));
    if (!line.empty()) items.push_back(std::move(line));
  }
  return items;
}

}  // namespace

std::vector<std::string> ReownLog::items() const {
  std::lock_guard guard(marker_lock);
  return read_items(marker_, stamp_);
}

// Takes marker_lock through items(), so it must not be called with the lock held.
bool ReownLog::done(std::string_view item) const {
  const auto listed = items();
  return std::find(listed.begin(), listed.end(), item) != listed.end();
}

tl::expected<void, std::string> ReownLog::mark(std::string_view item) const {
  std::lock_guard guard(marker_lock);
  // Read through read_items and not items(), which would lock the same non-recursive mutex again.
  auto listed = read_items(marker_, stamp_);
  if (std::find(listed.begin(), listed.end(), item) != listed.end()) return {};
  listed.emplace_back(item);
  // The file is written whole under the current stamp, so items listed under another stamp drop
  // out here.
  std::string text = stamp_ + "\n";
  for (const auto& name : listed) text.append(name).push_back('\n');
  return write_atomic(marker_, text);
}

}  // namespace fin_core
