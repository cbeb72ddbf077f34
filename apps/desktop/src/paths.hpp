// paths.hpp: where the program keeps its files, read from the XDG variables and HOME.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::paths {

// The environment variable's value; none when unset or empty.
std::optional<std::string> env(const char* name);

// The user's home folder: HOME, else USERPROFILE; none when neither is set.
std::optional<std::filesystem::path> home_folder();

// `$XDG_DATA_HOME/<bundle>`, else `~/.local/share/<bundle>`, resolved (links on the way replaced
// by what they lead to); none without either variable.
// A relative XDG value is ignored, as the XDG rules say.
std::optional<std::filesystem::path> data_folder(std::string_view bundle);

// `$XDG_CONFIG_HOME/<bundle>`, else `~/.config/<bundle>`: kept apart from the data folder so that
// a copied data folder carries no secret.
std::optional<std::filesystem::path> config_folder(std::string_view bundle);

// The user's Downloads folder: XDG_DOWNLOAD_DIR of the user's "user-dirs.dirs" (in
// `$XDG_CONFIG_HOME` or `~/.config`), else `~/Downloads`; none without a home folder. Whether
// it exists is the caller's question.
std::optional<std::filesystem::path> downloads_folder();
// The user's documents folder: XDG_DOCUMENTS_DIR the same way, else `~/Documents`.
std::optional<std::filesystem::path> documents_folder();

// `$XDG_RUNTIME_DIR` when set to an absolute path.
std::optional<std::filesystem::path> runtime_folder();

// Creates `folder` and missing parents (as open_chosen_folder does), then makes `folder` itself
// rwx for its owner only.
// The error is the system's description.
[[nodiscard]] tl::expected<void, std::string> make_private_folder(
    const std::filesystem::path& folder);

}  // namespace marlow_desktop_lib::paths
