// shared.cpp: the shared models folder. Markers are replaced through a hidden temporary and a
// rename, so another application never reads half of one.
#include "fin_ai/shared.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/result.hpp"

namespace fin_ai::shared {

namespace fs = std::filesystem;

namespace {

// Keeps model files in one folder that several applications share, with a JSON marker for each
// application under `.users` naming the files it uses. register_use adds names to the caller's
// marker; release takes one out, asks can_delete about the other markers and only then removes the
// file. migrate_from brings model files over from an older folder, by rename where that works and
// otherwise by copy, size comparison and removal. Failures travel up as Result errors.
fs::path users_dir(const fs::path& models) {
  return models / ".users";
}
// For the app `notes` this gives `.users/notes.json`. can_delete builds the same file name to
// recognise the caller's own marker, so the two must change together.
fs::path marker(const fs::path& models, std::string_view app) {
  return users_dir(models) / (std::string(app) + ".json");
}

// The size test has to come first: for a text shorter than the tail the subtraction would wrap
// round and substr would throw.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The marker's names, or none when it can't be read or isn't an array of texts.
std::optional<std::vector<std::string>> read_marker(const fs::path& path) {
  const auto text = fin_core::file_io::read_file(path, SIZE_MAX, "");
  if (!text) return std::nullopt;
  // The last argument turns exceptions off, so broken text comes back as a discarded value.
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& v : doc) {
    // One element of another kind rejects the whole marker, so `["a.gguf", 5]` reads as none, not
    // as one name.
    if (!v.is_string()) return std::nullopt;
    names.push_back(v.get<std::string>());
  }
  return names;
}

namespace io = fin_core::file_io;

Error io_error(int error) {
  return Error::io(io::opening_text(error));
}

// A folder of the shared models, where a link is the custom: what its path leads to now.
Result<io::Fd> open_models_folder(const fs::path& folder, bool create) {
  auto opened = io::open_chosen_folder(folder, create);
  if (!opened) return tl::unexpected(io_error(opened.error()));
  return std::move(*opened);
}

// Copies the model file `name` of the open folder `from` into the new file `name` of the open
// folder `to`, piece by piece (model files run to gigabytes).
Result<void> copy_model(int from, int to, const std::string& name) {
  auto source = io::open_for_reading_at(from, name);
  if (!source) return tl::unexpected(Error::io(source.error()));
  // The name callback offers `name` for 1 and an empty text for any other number, so the copy
  // can't end up under another name.
  auto written = fin_core::write_new(
      to, [&](std::uint64_t n) { return n == 1 ? name : std::string(); },
      [&](const fin_core::PutPiece& put) { return io::each_piece(*source, put); });
  if (!written) return tl::unexpected(Error::io(written.error()));
  return {};
}

// The size of the regular file `name` of the open folder.
Result<std::uint64_t> size_at(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(io_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

Result<void> write_marker(const fs::path& path, std::vector<std::string> names) {
  // unique drops only equal neighbours, hence the sort: b, a, b becomes a, b, b and then a, b.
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
  // Opened only so that the folder exists before the marker is written; the descriptor isn't kept.
  MARLOW_TRY(open_models_folder(users_dir(models), true));
  auto list = read_marker(marker(models, app)).value_or(std::vector<std::string>{});
  list.insert(list.end(), names.begin(), names.end());
  return write_marker(marker(models, app), std::move(list));
}

// True means this call removed the file; false means another marker still names it or it was
// already gone.
Result<bool> release(const fs::path& models, std::string_view app, std::string_view file) {
  // The caller's claim is withdrawn first, so a marker that can't be written ends the call with
  // the model file untouched.
  if (auto list = read_marker(marker(models, app))) {
    list->erase(std::remove(list->begin(), list->end(), file), list->end());
    if (auto ok = write_marker(marker(models, app), std::move(*list)); !ok) {
      return tl::unexpected(ok.error());
    }
  }
  if (!can_delete(models, app, file)) return false;
  const auto gone = io::remove_file(models / file);
  if (!gone && gone.error() == ENOENT) return false;
  if (!gone) return tl::unexpected(io_error(gone.error()));
  return true;
}

bool can_delete(const fs::path& models, std::string_view app, std::string_view file) {
  const auto users = io::open_chosen_folder(users_dir(models));
  if (!users) return true;
  const auto names = io::entry_names(users->get());
  if (!names) return true;
  const std::string own = std::string(app) + ".json";
  for (const auto& name : *names) {
    // The caller's own marker never counts, so the answer concerns the other applications alone.
    if (name == own || name.size() < 5 || !ends_with(name, ".json")) continue;
    const auto list = read_marker(users_dir(models) / name);
    if (list && std::find(list->begin(), list->end(), file) != list->end()) return false;
  }
  return true;
}

Result<std::vector<std::string>> migrate_from(const fs::path& old_dir, const fs::path& models) {
  std::vector<std::string> moved;
  std::error_code ec;
  // A missing old folder is no error: there is nothing to move, and the `ec` overload keeps
  // is_directory from throwing.
  if (old_dir.lexically_normal() == models.lexically_normal() || !fs::is_directory(old_dir, ec)) {
    return moved;
  }
  MARLOW_ASSIGN_OR_RETURN(const auto to, open_models_folder(models, true));
  MARLOW_ASSIGN_OR_RETURN(const auto from, open_models_folder(old_dir, false));
  auto listed = io::entries(from.get());
  if (!listed) return tl::unexpected(Error::io(listed.error()));
  for (const auto& entry : *listed) {
    const std::string& name = entry.name;
    const bool model_file = ends_with(name, ".gguf") || ends_with(name, ".gguf.partial");
    if (!model_file || entry.type != fs::file_type::regular) continue;
    const auto renamed = io::rename_at(from.get(), name, to.get(), name, false);
    if (renamed) {
      moved.push_back(name);
      continue;
    }
    // The shared folder's file wins. The old one is dropped, a failure to drop it is ignored, and
    // the name isn't reported as moved.
    if (renamed.error() == EEXIST) {
      (void)io::remove_at(from.get(), name);
      continue;
    }
    // Other rename errors, such as EXDEV between two file systems, lead to a real copy.
    if (auto copied = copy_model(from.get(), to.get(), name); !copied)
      return tl::unexpected(copied.error());
    MARLOW_ASSIGN_OR_RETURN(const auto old_size, size_at(from.get(), name));
    MARLOW_ASSIGN_OR_RETURN(const auto new_size, size_at(to.get(), name));
    // The original goes only once the sizes agree. With 4000 bytes against 3990 the new copy is
    // removed instead, the original stays and the name isn't reported.
    if (old_size == new_size) {
      if (auto gone = io::remove_at(from.get(), name); !gone)
        return tl::unexpected(io_error(gone.error()));
      moved.push_back(name);
    } else if (auto gone = io::remove_at(to.get(), name); !gone) {
      return tl::unexpected(io_error(gone.error()));
    }
  }
  return moved;
}

}  // namespace fin_ai::shared
