// library.cpp: the library root, copying into it, and taking in the older layout.
#include "fin_app/library/library.hpp"

#include <cerrno>
#include <set>
#include <system_error>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_app {

namespace library {

namespace {

namespace fs = std::filesystem;
using fin_core::file_io::Io;

// Writes `bytes` under `target` (a path below the library whose folder is open as `dir`), or
// under the first numbered variant of it that neither `taken` nor the disk holds.
FileResult<std::string> write_free(int dir, const fs::path& target, std::string_view bytes,
                                   std::set<std::string> taken) {
  while (true) {
    const fs::path chosen = fin_ingest::library::unique_path(target, taken);
    // A name already on disk comes back as false and not as an error, so nothing is overwritten;
    // the loop then adds that name to `taken` so that it cannot be chosen twice.
    MARLOW_ASSIGN_OR_RETURN(auto made, fin_core::create_at(dir, chosen.filename().string(), bytes));
    if (made) return rel_string(chosen);
    taken.insert(rel_string(chosen));  // appeared since the listing: take the next number
  }
}

// "2024" passes; "202" and "20a4" do not.
bool four_digits(std::string_view s) {
  return s.size() == 4 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The entries of an open folder with their own types (links are not followed).
FileResult<std::vector<fin_core::file_io::Entry>> list(int dir) {
  return fin_core::file_io::entries(dir);
}

// The folder `name` of the open folder `dir`, no link followed.
FileResult<fin_core::file_io::Fd> open_in(int dir, const std::string& name) {
  // The `false` makes a missing folder an error, where open_in_library creates it.
  auto opened = fin_core::file_io::open_below(dir, name, false);
  if (!opened) return tl::unexpected(fin_core::file_io::errno_text(opened.error()));
  return std::move(*opened);
}

// The folder below the library root, made when missing; no link is followed on the way.
FileResult<fin_core::file_io::Fd> open_in_library(const fs::path& root, const fs::path& folder) {
  MARLOW_ASSIGN_OR_RETURN(auto top, open_root(root));
  auto dir = fin_core::file_io::open_below(top.get(), folder, true);
  if (!dir) return tl::unexpected(fin_core::file_io::errno_text(dir.error()));
  return std::move(*dir);
}

// Takes one older-layout file, `name` of the open folder `from`, into
// "Statements/<institution>/<year>".
FileResult<void> take_over(int from, const std::string& name, const std::string& year,
                           const fs::path& library_root) {
  std::string institution = clean_component(old_institution(fin_core::text::valid_utf8(name)));
  // Cleaning can leave nothing, and an empty part would drop a level from the path:
  // "Statements/2023" instead of "Statements/Other/2023".
  if (institution.empty()) institution = "Other";
  const fs::path folder = fs::path("Statements") / institution / year;
  MARLOW_ASSIGN_OR_RETURN(auto dir, open_in_library(library_root, folder));
  MARLOW_ASSIGN_OR_RETURN(auto file, fin_core::file_io::open_for_reading_at(from, name));
  MARLOW_ASSIGN_OR_RETURN(auto bytes,
                          fin_core::file_io::read_all(file, static_cast<std::size_t>(-1), ""));
  // The copy is made before the old file is removed, so a failure on the way leaves the old file
  // in place.
  MARLOW_ASSIGN_OR_RETURN(auto made, fin_core::create_at(dir.get(), name, bytes));
  // The name is taken. If the bytes there are the same, as after a run that copied but could not
  // remove, only the removal is left to do; different bytes are written under a numbered name.
  if (!made) {
    MARLOW_ASSIGN_OR_RETURN(auto there, fin_core::file_io::read_at(dir.get(), name));
    if (there != bytes) {
      MARLOW_ASSIGN_OR_RETURN(auto names, fin_core::file_io::entry_names(dir.get()));
      std::set<std::string> taken;
      for (const auto& n : names) taken.insert(rel_string(folder / n));
      MARLOW_TRY(write_free(dir.get(), folder / name, bytes, std::move(taken)));
    }
  }
  if (auto gone = fin_core::file_io::remove_at(from, name); !gone)
    return tl::unexpected(fin_core::file_io::errno_text(gone.error()));
  return {};
}

}  // namespace

// Creates the folder when it is missing. For a link the error is exactly kLibraryLink, which
// open_inbox compares against to recognise the case, so the two must stay in step.
FileResult<fin_core::file_io::Fd> open_root(const fs::path& root) {
  auto dir = fin_core::file_io::open_folder_no_links(root, true);
  if (dir) return std::move(*dir);
  if (dir.error() == ELOOP) return tl::unexpected(std::string(kLibraryLink));
  return tl::unexpected(fin_core::file_io::errno_text(dir.error()));
}

fs::path marlow_root(const std::optional<fs::path>& documents, const fs::path& fallback) {
  return (documents ? *documents : fallback) / "Marlow";
}

fs::path default_root(const fs::path& folder) {
  return folder / "Statements";
}

// The one form in which library paths are returned and compared: valid UTF-8 with forward slashes.
// The `taken` sets hold paths in this form, so whatever is put in them has to pass through here.
std::string rel_string(const fs::path& path) {
  std::string s = fin_core::text::valid_utf8(path.string());
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string clean_component(std::string_view text) {
  return fin_ingest::library::clean(text);
}

// Expects a month, the institution, perhaps four digits, then "statement". From "2023-04 North
// Bank 1234 statement.pdf" the text before the marker is "North Bank 1234"; its last word is four
// digits and goes, which leaves "North Bank". A name of another shape, or one with nothing left,
// gives "Earlier".
std::string old_institution(std::string_view file_name) {
  const std::string_view stem = file_name.substr(0, file_name.rfind('.'));
  const auto space = stem.find(' ');
  const std::u32string month =
      fin_core::text::decode(stem.substr(0, space == std::string_view::npos ? stem.size() : space));
  // Counts characters, not bytes, and checks just the length and the hyphen, so "2023-04" passes
  // and so would "abcd-ef".
  if (month.size() != 7 || month[4] != U'-' || space == std::string_view::npos) return "Earlier";
  const std::string_view rest = stem.substr(space + 1);
  // The last occurrence is used, so an institution with that word in its own name stays whole.
  const auto marker = rest.rfind(" statement");
  if (marker == std::string_view::npos) return "Earlier";
  std::vector<std::string> words;
  const std::u32string before = fin_core::text::decode(rest.substr(0, marker));
  std::u32string word;
  // The added space ends the last word, so nothing has to be flushed after the loop.
  for (const char32_t c : before + U' ') {
    if (fin_core::text::is_white_space(c)) {
      if (!word.empty()) words.push_back(fin_core::text::encode(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!words.empty() && four_digits(words.back())) words.pop_back();
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out.empty() ? "Earlier" : out;
}

// Files the bytes unless the folder already holds them under a name that begins with the same
// stem; then that file's path comes back with `false`. The same bytes under an unrelated name do
// not count and are filed again.
FileResult<Filed> file_new_at(const fs::path& root, std::string_view bytes, const fs::path& folder,
                              std::string_view file_name) {
  // Names here are built by the library's own rules; anything else is a caller's mistake.
  if (!fin_core::file_io::single_component(file_name) || file_name.front() == '.')
    return tl::unexpected(fin_core::file_io::errno_text(EINVAL));
  MARLOW_ASSIGN_OR_RETURN(auto dir, open_in_library(root, folder));
  MARLOW_ASSIGN_OR_RETURN(auto names, fin_core::file_io::entry_names(dir.get()));

  const fs::path target = folder / fs::path(file_name);
  const std::string stem = fin_core::text::valid_utf8(fs::path(file_name).stem().string());
  std::set<std::string> taken;
  for (const auto& n : names) {
    const std::string rel = rel_string(folder / n);
    // The name is tested first, so contents are compared only for files with a matching stem.
    if (fin_core::text::valid_utf8(n).starts_with(stem) &&
        fin_core::file_io::holds_at(dir.get(), n, bytes))
      return Filed{rel, false};
    taken.insert(rel);
  }
  MARLOW_ASSIGN_OR_RETURN(auto written, write_free(dir.get(), target, bytes, std::move(taken)));
  return Filed{std::move(written), true};
}

// As file_new_at, but without telling whether the file was new or already there.
FileResult<std::string> file_at(const fs::path& root, std::string_view bytes,
                                const fs::path& folder, std::string_view file_name) {
  MARLOW_ASSIGN_OR_RETURN(auto filed, file_new_at(root, bytes, folder, file_name));
  return std::move(filed.relative);
}

FileResult<Filed> file_statement(const fs::path& root, std::string_view bytes,
                                 const fin_ingest::library::StatementMeta& meta) {
  return file_new_at(root, bytes, fin_ingest::library::folder(meta),
                     fin_ingest::library::file_name(meta));
}

FileResult<std::uint64_t> move_old_statements(const fs::path& old_root,
                                              const fs::path& library_root) {
  // With one folder as both source and target, the walk would be moving files within the tree it
  // reads.
  if (old_root == library_root) return std::uint64_t{0};
  // The data folder's own older layout: opened as the data folder is, with no link followed.
  const auto old = fin_core::file_io::open_folder_no_links(old_root);
  if (!old) return std::uint64_t{0};
  MARLOW_ASSIGN_OR_RETURN(auto years, list(old->get()));
  std::uint64_t count = 0;
  for (const auto& year : years) {
    // A folder not named by a year is not part of the old layout and is left as it is.
    if (year.type != fs::file_type::directory || !four_digits(year.name)) continue;
    MARLOW_ASSIGN_OR_RETURN(auto year_dir, open_in(old->get(), year.name));
    MARLOW_ASSIGN_OR_RETURN(auto accounts, list(year_dir.get()));
    for (const auto& account : accounts) {
      if (account.type != fs::file_type::directory) continue;
      MARLOW_ASSIGN_OR_RETURN(auto account_dir, open_in(year_dir.get(), account.name));
      MARLOW_ASSIGN_OR_RETURN(auto files, list(account_dir.get()));
      for (const auto& file : files) {
        if (file.type != fs::file_type::regular) continue;
        MARLOW_TRY(take_over(account_dir.get(), file.name, year.name, library_root));
        ++count;
      }
      // Fails while other entries remain; they stay.
      (void)fin_core::file_io::remove_folder_at(year_dir.get(), account.name);
    }
    (void)fin_core::file_io::remove_folder_at(old->get(), year.name);
  }
  // The old root goes the same way, through its parent, and only if it is empty by now.
  if (auto parent = fin_core::file_io::open_parent(old_root))
    (void)fin_core::file_io::remove_folder_at(parent->dir.get(), parent->name);
  return count;
}

// Best effort: a failure to open the folder or remove the file is not reported. `relative` is a
// path as file_at returns it.
void remove_filed(const fs::path& root, const std::string& relative) {
  const fs::path file(relative);
  auto dir = open_in_library(root, file.parent_path());
  if (dir) (void)fin_core::file_io::remove_at(dir->get(), file.filename().string());
}

// Holds `root` as both default and current library, then lets the stored choice replace the
// current one only. The default has to be set first, because the second call moves `root` away. A
// setting that is unreadable, absent or blank leaves the default in use.
App& with_library(App& app, std::optional<std::filesystem::path> root) {
  app.hold_default_library(root);
  app.hold_library(std::move(root));
  if (const auto chosen = app.db().get_setting(kFolderSetting); chosen && *chosen) {
    if (!fin_core::text::trim(**chosen).empty()) app.hold_library(std::filesystem::path(**chosen));
  }
  return app;
}

// A blank path goes back to the default library. Otherwise the folder is proved usable, then
// stored, then held, in that order, so a failure at any step leaves the library in use as it was.
Result<std::string> set_library_folder(App& app, std::string_view path) {
  const std::string trimmed = fin_core::text::trim(path);
  if (trimmed.empty()) {
    if (auto stored = app.db().set_setting(kFolderSetting, ""); !stored)
      return tl::unexpected(store_error(stored.error()));
    app.hold_library(app.default_library());
    return app.default_library() ? fin_core::text::valid_utf8(app.default_library()->string())
                                 : std::string();
  }
  const std::filesystem::path folder(trimmed);
  // A relative path would mean a different folder whenever the program's working folder changed.
  if (!folder.is_absolute()) return fail(std::string(kFullPathNeeded));
  // Resolved once, now: afterwards the library is opened with no link followed.
  const auto chosen = fin_core::file_io::resolved(folder);
  const auto dir = fin_core::file_io::open_folder_no_links(chosen, true);
  if (!dir) return fail("Couldn't use that folder: " + fin_core::file_io::errno_text(dir.error()));
  // Opening a folder does not prove that it can be written to, so a small file is written there
  // and removed again.
  constexpr std::string_view kProbe = ".marlow-write-test";
  if (auto wrote = fin_core::write_file_at(dir->get(), kProbe, "ok", {}); !wrote)
    return fail("Marlow can't write to that folder: " + wrote.error().message());
  (void)fin_core::file_io::remove_at(dir->get(), std::string(kProbe));
  const std::string text = fin_core::text::valid_utf8(chosen.string());
  if (auto stored = app.db().set_setting(kFolderSetting, text); !stored)
    return tl::unexpected(store_error(stored.error()));
  app.hold_library(chosen);
  return text;
}

// Works only while the default library is in use, so a folder the user chose does not receive the
// old files. The setting is marked after the move succeeds, so a failed move is tried again at the
// next call and a finished one is not repeated.
Result<std::uint64_t> adopt_old_statements(App& app, const std::filesystem::path& old_root) {
  const auto& library = app.library();
  const auto& default_library = app.default_library();
  if (!library || !default_library || *library != *default_library) return std::uint64_t{0};
  auto moved_before = app.db().get_setting(kMovedSetting);
  if (!moved_before) return tl::unexpected(store_error(moved_before.error()));
  // An absent setting does not equal "1", so the first call goes on to the move.
  if (*moved_before == "1") return std::uint64_t{0};
  auto moved = move_old_statements(old_root, *library);
  if (!moved) return fail(moved.error());
  if (auto stored = app.db().set_setting(kMovedSetting, "1"); !stored)
    return tl::unexpected(store_error(stored.error()));
  return *moved;
}

}  // namespace library

}  // namespace fin_app
