// reown_log.cpp: reading and rewriting the marker file.
#include "reown_log.hpp"

#include <fstream>
#include <mutex>

#include "note_file.hpp"

namespace marlow_desktop_lib::keychain {

namespace {

namespace fs = std::filesystem;

// Serialises the marker file's read-and-rewrite within the process.
std::mutex marker_lock;

// A line without its line feed and a carriage return before it.
std::string without_ending(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::vector<std::string> read_items(const fs::path& marker, std::string_view stamp) {
  std::ifstream in(marker, std::ios::binary);
  if (!in) return {};
  std::string line;
  if (!std::getline(in, line) || without_ending(line) != stamp) return {};
  std::vector<std::string> items;
  while (std::getline(in, line)) items.push_back(without_ending(std::move(line)));
  return items;
}

}  // namespace

ReownLog::ReownLog(fs::path marker, std::string stamp)
    : marker_(std::move(marker)), stamp_(std::move(stamp)) {}

std::vector<std::string> ReownLog::items() const {
  std::lock_guard guard(marker_lock);
  return read_items(marker_, stamp_);
}

bool ReownLog::done(std::string_view key) const {
  for (const auto& item : items()) {
    if (item == key) return true;
  }
  return false;
}

tl::expected<void, std::string> ReownLog::mark(std::string_view key) const {
  std::lock_guard guard(marker_lock);
  auto items = read_items(marker_, stamp_);
  for (const auto& item : items) {
    if (item == key) return {};
  }
  items.emplace_back(key);
  std::string text = stamp_;
  for (const auto& item : items) {
    text += '\n';
    text += item;
  }
  text += '\n';
  // Written in place, as a note: losing it only costs one more re-save later.
  return write_note(marker_.string(), text);
}

}  // namespace marlow_desktop_lib::keychain
