// bench_store.hpp: the store of a benchmark: a new encrypted store in a fresh temporary folder,
// filled once by the benchmark's own code, and removed with the folder at the end.
#pragma once
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

#include "db_impl.hpp"
#include "fin_db/db.hpp"
#include "statement.hpp"

namespace bench_store {

inline constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Answers what every fill answers when there is nothing to fill.
inline tl::expected<void, fin_db::DbError> nothing(fin_db::Db&) {
  return {};
}

struct Store {
  std::filesystem::path dir;  // the temporary folder, holding "marlow.db"
  std::optional<fin_db::Db> db;
  std::string error;        // why the store could not be made; empty when it was
  double fill_seconds = 0;  // how long the fill took; 0 when a kept copy was opened

  // `fill` takes the new store and answers tl::expected<void, fin_db::DbError>. With `kept`
  // named, a copy of the store in that file is opened instead when it exists, and a store just
  // filled is copied there.
  template <class Fill = decltype(&nothing)>
  explicit Store(std::string_view prefix, Fill fill = &nothing,
                 const std::optional<std::filesystem::path>& kept = std::nullopt) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder";
      return;
    }
    dir = pattern;
    std::error_code ec;
    const bool reuse = kept && fs::exists(*kept, ec);
    if (reuse) fs::copy_file(*kept, dir / "marlow.db", ec);
    auto opened = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
    if (!opened) {
      error = opened.error().text();
      return;
    }
    db.emplace(std::move(*opened));
    if (reuse) return;
    const auto started = std::chrono::steady_clock::now();
    if (auto r = fill(*db); !r) {
      error = r.error().text();
      return;
    }
    fill_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!kept) return;
    // The log folded in whole first, so that the file alone holds the store.
    if (fin_db::detail::exec(fin_db::detail::DbAccess::conn(*db),
                             "PRAGMA wal_checkpoint(TRUNCATE)"))
      fs::copy_file(dir / "marlow.db", *kept, fs::copy_options::overwrite_existing, ec);
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    db.reset();
    if (dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace bench_store
