// paths.cpp: folder look-ups over the environment.
#include "paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <system_error>

#include "fin_app/assistants/mcp.hpp"
#include "fin_core/file_io.hpp"

namespace marlow_desktop_lib::paths {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> home_folder() {
  if (auto home = env("HOME")) return fs::path(*home);
  if (auto profile = env("USERPROFILE")) return fs::path(*profile);
  return std::nullopt;
}

namespace {

// `$variable/<bundle>` when the variable holds an absolute path, else `~/<fallback>/<bundle>`.
std::optional<fs::path> xdg_folder(const char* variable, const char* fallback,
                                   std::string_view bundle) {
  if (auto value = env(variable); value && fs::path(*value).is_absolute()) {
    return fs::path(*value) / bundle;
  }
  auto home = env("HOME");
  if (!home) return std::nullopt;
  return fs::path(*home) / fallback / bundle;
}

}  // namespace

std::optional<fs::path> data_folder(std::string_view bundle) {
  // The assistant server's own rule, so that the two never look in different folders. Resolved
  // at each start, so that its folders are opened afterwards with no link followed.
  const auto folder = fin_app::mcp::data_dir(
      "linux", [](std::string_view name) { return env(std::string(name).c_str()); }, bundle);
  if (!folder) return std::nullopt;
  return fin_core::file_io::resolved(*folder);
}

std::optional<fs::path> config_folder(std::string_view bundle) {
  return xdg_folder("XDG_CONFIG_HOME", ".config", bundle);
}

namespace {

// The user's folder of `key` in "user-dirs.dirs" (in `$XDG_CONFIG_HOME` or `~/.config`), else
// `~/<fallback>`; none without a home folder. Lines read KEY="$HOME/Folder": a quoted absolute
// path, or one relative to the home folder.
std::optional<fs::path> user_folder(std::string_view key, const char* fallback) {
  const auto home = env("HOME");
  if (!home) return std::nullopt;
  fs::path dirs = fs::path(*home) / ".config";
  if (auto config = env("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    dirs = *config;
  }
  // The desktop's own file, often a link into the person's kept settings.
  std::istringstream file(
      fin_core::file_io::read_file_through_links(dirs / "user-dirs.dirs", SIZE_MAX, "")
          .value_or(std::string()));
  const std::string prefix = std::string(key) + "=\"";
  std::optional<fs::path> found;
  for (std::string line; std::getline(file, line);) {
    std::string_view text(line);
    if (text.size() <= prefix.size() || !text.starts_with(prefix) || !text.ends_with('"')) continue;
    text = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    if (text == "$HOME") {
      found = fs::path(*home);
    } else if (text.starts_with("$HOME/")) {
      found = fs::path(*home) / text.substr(6);
    } else if (text.starts_with('/')) {
      found = fs::path(text);
    }
  }
  if (found) return found;
  return fs::path(*home) / fallback;
}

}  // namespace

std::optional<fs::path> downloads_folder() {
  return user_folder("XDG_DOWNLOAD_DIR", "Downloads");
}

std::optional<fs::path> documents_folder() {
  return user_folder("XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<fs::path> runtime_folder() {
  auto value = env("XDG_RUNTIME_DIR");
  if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

tl::expected<void, std::string> make_private_folder(const fs::path& folder) {
  const auto opened = fin_core::file_io::open_chosen_folder(folder, true, S_IRWXU);
  if (!opened) return tl::unexpected(fin_core::file_io::errno_text(opened.error()));
  if (::fchmod(opened->get(), S_IRWXU) != 0)
    return tl::unexpected(std::string(std::strerror(errno)));
  return {};
}

}  // namespace marlow_desktop_lib::paths
