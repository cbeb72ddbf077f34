// shared.cpp: the shared models folder. Markers are replaced through a hidden temporary and a
// rename, so another application never reads half of one.
#include "fin_ai/shared.hpp"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"

namespace fin_ai::shared {

namespace fs = std::filesystem;

namespace {

fs::path users_dir(const fs::path& models) {
  return models / ".users";
}
fs::path marker(const fs::path& models, std::string_view app) {
  return users_dir(models) / (std::string(app) + ".json");
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The marker's names, or none when it can't be read or isn't an array of texts.
std::optional<std::vector<std::string>> read_marker(const fs::path& path) {
  const auto text = fin_core::file_io::read_file(path, SIZE_MAX, "");
  if (!text) return std::nullopt;
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& v : doc) {
    if (!v.is_string()) return std::nullopt;
    names.push_back(v.get<std::string>());
  }
  return names;
}

// Copies the model file `from` into the new file `to`, piece by piece (model files run to
// gigabytes); `from` is read through the guarded opener.
Result<void> copy_model(const fs::path& from, const fs::path& to) {
  auto source = fin_core::file_io::open_for_reading(from);
  if (!source) return tl::unexpected(Error::io(source.error()));
  const std::string name = to.filename().string();
  auto written = fin_core::write_new(
      to.parent_path(), [&](std::uint64_t n) { return n == 1 ? name : std::string(); },
      [&](const fin_core::PutPiece& put) { return fin_core::file_io::each_piece(*source, put); });
  if (!written) return tl::unexpected(Error::io(written.error()));
  return {};
}

Result<void> write_marker(const fs::path& path, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto written = fin_core::write_atomic(path, nlohmann::json(names).dump());
  if (!written) return tl::unexpected(Error::io(written.error()));
  return {};
}

}  // namespace

fs::path shared_models_dir(const fs::path& base) {
  return base / MARLOW_MAKER_IDENTIFIER / "models";
}

Result<void> register_use(const fs::path& models, std::string_view app,
                          const std::vector<std::string>& names) {
  std::error_code ec;
  fs::create_directories(users_dir(models), ec);
  if (ec) return tl::unexpected(Error::io(ec));
  auto list = read_marker(marker(models, app)).value_or(std::vector<std::string>{});
  list.insert(list.end(), names.begin(), names.end());
  return write_marker(marker(models, app), std::move(list));
}

Result<bool> release(const fs::path& models, std::string_view app, std::string_view file) {
  if (auto list = read_marker(marker(models, app))) {
    list->erase(std::remove(list->begin(), list->end(), file), list->end());
    if (auto ok = write_marker(marker(models, app), std::move(*list)); !ok) {
      return tl::unexpected(ok.error());
    }
  }
  if (!can_delete(models, app, file)) return false;
  std::error_code ec;
  const fs::path target = models / file;
  const auto st = fs::symlink_status(target, ec);
  if (ec || st.type() == fs::file_type::not_found) return false;
  fs::remove(target, ec);
  if (ec) return tl::unexpected(Error::io(ec));
  return true;
}

bool can_delete(const fs::path& models, std::string_view app, std::string_view file) {
  std::error_code ec;
  fs::directory_iterator it(users_dir(models), ec);
  if (ec) return true;
  const std::string own = std::string(app) + ".json";
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name == own || name.size() < 5 || !ends_with(name, ".json")) continue;
    const auto list = read_marker(it->path());
    if (list && std::find(list->begin(), list->end(), file) != list->end()) return false;
  }
  return true;
}

Result<std::vector<std::string>> migrate_from(const fs::path& old_dir, const fs::path& models) {
  std::vector<std::string> moved;
  std::error_code ec;
  if (old_dir.lexically_normal() == models.lexically_normal() || !fs::is_directory(old_dir, ec)) {
    return moved;
  }
  fs::create_directories(models, ec);
  if (ec) return tl::unexpected(Error::io(ec));
  fs::directory_iterator it(old_dir, ec);
  if (ec) return tl::unexpected(Error::io(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return tl::unexpected(Error::io(ec));
    const std::string name = it->path().filename().string();
    const bool model_file = ends_with(name, ".gguf") || ends_with(name, ".gguf.partial");
    if (!model_file || !it->is_regular_file(ec)) continue;
    const fs::path from = old_dir / name;
    const fs::path to = models / name;
    if (fs::exists(to, ec)) {
      fs::remove(from, ec);
      continue;
    }
    fs::rename(from, to, ec);
    if (!ec) {
      moved.push_back(name);
      continue;
    }
    if (auto copied = copy_model(from, to); !copied) return tl::unexpected(copied.error());
    const auto old_size = fs::file_size(from, ec);
    if (ec) return tl::unexpected(Error::io(ec));
    const auto new_size = fs::file_size(to, ec);
    if (ec) return tl::unexpected(Error::io(ec));
    if (old_size == new_size) {
      fs::remove(from, ec);
      if (ec) return tl::unexpected(Error::io(ec));
      moved.push_back(name);
    } else {
      fs::remove(to, ec);
      if (ec) return tl::unexpected(Error::io(ec));
    }
  }
  return moved;
}

}  // namespace fin_ai::shared
