// imported_files.cpp: remembering imported files by their content hash.
#include "fin_app/import/imported_files.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "fin_app/app.hpp"
#include "text_lines.hpp"

namespace fin_app {

namespace {

// The stored list, one hash a line; empty when absent.
tl::expected<std::vector<std::string>, fin_db::DbError> read_hashes(const fin_db::Db& db) {
  // A failed read of the setting returns its error here, so callers can tell a broken store from
  // an absent list.
  MARLOW_ASSIGN_OR_RETURN(auto text, db.get_setting(kImportedHashesSetting));
  std::vector<std::string> out;
  if (text)
    for (const auto line : text_lines::lines(*text)) out.emplace_back(line);
  return out;
}

}  // namespace

namespace folder {

// SHA-256 of the raw bytes as 64 lowercase hex characters, so a file counts as the same only when
// every byte matches; its name plays no part.
std::string file_hash(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  for (const unsigned char b : digest) {
    // High half first: byte 0xAF gives 'a' then 'f'. The unsigned type keeps both indexes within 0
    // to 15.
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace folder

// A read error comes back as an empty list, which makes file_already_imported answer false.
std::vector<std::string> folder::seen_hashes(const App& app) {
  auto hashes = read_hashes(app.db());
  return hashes ? std::move(*hashes) : std::vector<std::string>{};
}

bool folder::file_already_imported(const App& app, std::string_view bytes) {
  const auto hashes = folder::seen_hashes(app);
  return std::find(hashes.begin(), hashes.end(), folder::file_hash(bytes)) != hashes.end();
}

Result<void> folder::remember_file(App& app, std::string_view bytes) {
  const std::string hash = folder::file_hash(bytes);
  // Never written back from a list that did not read: that would forget every other file.
  auto hashes = read_hashes(app.db());
  if (!hashes) return tl::unexpected(store_error(hashes.error()));
  // A known hash keeps its place in the list and nothing is written.
  if (std::find(hashes->begin(), hashes->end(), hash) != hashes->end()) return {};
  hashes->push_back(hash);
  // New hashes join at the back, so the surplus erased from the front is the oldest; one over the
  // cap drops one.
  if (hashes->size() > kMaxImportedHashes)
    hashes->erase(hashes->begin(), hashes->begin() + static_cast<std::ptrdiff_t>(
                                                         hashes->size() - kMaxImportedHashes));
  std::string joined;
  // 64 hex characters plus a newline for each hash.
  joined.reserve(hashes->size() * 65);
  for (std::size_t i = 0; i < hashes->size(); ++i) {
    if (i > 0) joined += '\n';
    joined += (*hashes)[i];
  }
  return from_store(app.db().set_setting(kImportedHashesSetting, joined));
}

}  // namespace fin_app
