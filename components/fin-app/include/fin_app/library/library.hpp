// fin_app/library/library.hpp: the document library folder: where it is, copying filed items into
// it without ever overwriting one, and taking in the older "Statements" layout of the data folder.
// The folder and file names themselves come from fin_ingest/library_names.hpp.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/file_io.hpp"
#include "fin_ingest/library_names.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::library {

// The folder the user chose (an absolute path as plain text); blank or absent: the default.
inline constexpr std::string_view kFolderSetting = "library_folder";
// "1" once the older layout has been taken in.
inline constexpr std::string_view kMovedSetting = "library_moved";

// A file-system failure: the system's own text.
template <class T>
using FileResult = tl::expected<T, std::string>;

// The documents folder joined with "Marlow", else the fallback joined with "Marlow".
std::filesystem::path marlow_root(const std::optional<std::filesystem::path>& documents,
                                  const std::filesystem::path& fallback);
// The folder joined with "Statements": the root of the older layout.
std::filesystem::path default_root(const std::filesystem::path& folder);

// A path below the library as text: lossy UTF-8, forward slashes.
std::string rel_string(const std::filesystem::path& path);

// The library folder is opened with no link followed at any step, from "/" on: it was resolved
// when it was chosen, and a link put in its place or a parent's since is never followed.
inline constexpr std::string_view kLibraryLink =
    "Your Marlow folder is reached through a link, so Marlow leaves it alone. Choose the Marlow "
    "folder again to use the folder the link leads to.";
// The library folder `root`, made with its missing parents, opened so; kLibraryLink for a link
// on the way, else the system's text.
FileResult<fin_core::file_io::Fd> open_root(const std::filesystem::path& root);

// Copies `bytes` as `file_name` into `folder` (relative, made when missing) below `root`, and
// answers where it landed, relative to the root. When a file of that folder whose name begins
// with the name's stem already holds exactly these bytes, that file is answered and nothing is
// written; otherwise a taken name is numbered ("a (2).pdf"). The file is created only under a
// free name, never over another file or a link. `folder` and `file_name` must be plain
// components as fin_ingest::library makes them (no "..", no separator, no leading dot).
FileResult<std::string> file_at(const std::filesystem::path& root, std::string_view bytes,
                                const std::filesystem::path& folder, std::string_view file_name);

// Where file_at put the bytes, and whether it made that file (false: an earlier copy holds them).
struct Filed {
  std::string relative;
  bool made = false;
};
// file_at, saying whether the file is new.
FileResult<Filed> file_new_at(const std::filesystem::path& root, std::string_view bytes,
                              const std::filesystem::path& folder, std::string_view file_name);

// file_new_at with the folder and name of an imported statement.
FileResult<Filed> file_statement(const std::filesystem::path& root, std::string_view bytes,
                                 const fin_ingest::library::StatementMeta& meta);

// Moves the statements of the older layout (year folder / account folder / file) below
// `old_root` into "Statements/<institution>/<year>" of the library, deleting each old file once
// its bytes are there and the emptied old folders after it; the number of old files taken over.
// Stops at the first failure, keeping what was moved.
FileResult<std::uint64_t> move_old_statements(const std::filesystem::path& old_root,
                                              const std::filesystem::path& library_root);

// Removes the file `relative` (as file_at answered it) from the library below `root`, reached
// with no link followed; does what it can.
void remove_filed(const std::filesystem::path& root, const std::string& relative);

// A folder name from outside text: the same cleaning as every library name.
std::string clean_component(std::string_view text);

// The institution an older-layout file name gives ("2024-03 First Bank 1234 statement.pdf" is
// "First Bank"), "Earlier" when the name does not follow that form.
std::string old_institution(std::string_view file_name);

// Start-up: the default library is `root`; the library in use is "library_folder" when that
// holds a non-blank text, else `root`. A store failure reading it is ignored.
App& with_library(App& app, std::optional<std::filesystem::path> root);

// The answer to a folder given by a relative path, which would land under whatever folder the
// program happens to run in.
inline constexpr std::string_view kFullPathNeeded =
    "Enter the full path of the folder, for example /Users/you/Documents/Marlow or "
    "C:\\Users\\you\\Documents\\Marlow.";

// Moves the library to the trimmed absolute `path` after a write test, or back to the default
// for a blank one; the folder now in use as text. The folder is resolved as it is chosen
// (fin_core::file_io::resolved) and kept so. "Enter the full path of the folder, ...",
// "Couldn't use that folder: {}", "Marlow can't write to that folder: {}".
Result<std::string> set_library_folder(App& app, std::string_view path);

// Once ("library_moved"), and only while the library is the default folder: takes the older
// layout below `old_root` into the library; the number of files taken over.
Result<std::uint64_t> adopt_old_statements(App& app, const std::filesystem::path& old_root);

}  // namespace fin_app::library
