// keystore.cpp: reading and rewriting the keychain re-save marker file.
#include "fin_app/keystore.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "fin_core/atomic_file.hpp"

namespace fin_app::keystore {

namespace {

// The names listed under `stamp`; none when the file is missing, unreadable or of another stamp.
std::optional<std::vector<std::string>> listed(const std::filesystem::path& path,
                                               std::string_view stamp) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The `<=` makes an empty text, or one ending in a newline, yield a last empty line, so `lines`
  // is never empty and `front()` below is valid.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  std::string& first = lines.front();
  // The stamp line alone sheds a carriage return; a name line keeps its own and must match byte
  // for byte.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first != stamp) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) names.push_back(std::move(lines[i]));
  return names;
}

}  // namespace

// A missing, unreadable or differently stamped file counts as nothing done.
bool ReownLog::done(std::string_view item) const {
  const auto names = listed(path_, stamp_);
  return names && std::find(names->begin(), names->end(), item) != names->end();
}

// Rewrites the whole file under the current stamp, so the first mark after a stamp change drops
// the names listed under the other one. An item already listed causes no write. An item must hold
// no newline, or it would read back as several names.
Result<void> ReownLog::mark(std::string_view item) const {
  std::vector<std::string> names = listed(path_, stamp_).value_or(std::vector<std::string>{});
  if (std::find(names.begin(), names.end(), item) != names.end()) return {};
  std::string text = stamp_ + "\n";
  for (const std::string& name : names) text += name + "\n";
  text.append(item).push_back('\n');
  return fin_core::write_atomic(path_, text).map_error([](std::string e) {
    return AppError(std::move(e));
  });
}

}  // namespace fin_app::keystore
