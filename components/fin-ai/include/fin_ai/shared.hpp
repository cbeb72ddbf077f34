// fin_ai/shared.hpp: one models folder for all of the maker's applications, with a use marker
// per application (".users/{app}.json", a sorted JSON array of file names), so that a model file
// is deleted only when no other application still lists it. Plain blocking file-system calls;
// failures are Io.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ai/error.hpp"

namespace fin_ai::shared {

// `base` / the maker's reverse-domain folder (a build setting) / "models". Touches nothing.
std::filesystem::path shared_models_dir(const std::filesystem::path& base);

// Adds `names` to the application's marker; a damaged marker is rewritten from scratch.
[[nodiscard]] Result<void> register_use(const std::filesystem::path& models, std::string_view app,
                                        const std::vector<std::string>& names);

// Takes `file` out of the application's marker and deletes it when no other application lists
// it. True when the file was deleted; false when it was kept or absent.
[[nodiscard]] Result<bool> release(const std::filesystem::path& models, std::string_view app,
                                   std::string_view file);

// True when no other application's marker lists `file` (damaged markers list nothing).
bool can_delete(const std::filesystem::path& models, std::string_view app, std::string_view file);

// Moves "*.gguf" and "*.gguf.partial" files from `old_dir` into `models`; the names moved, in
// listing order. A file already in `models` is deleted from `old_dir` and not listed.
[[nodiscard]] Result<std::vector<std::string>> migrate_from(const std::filesystem::path& old_dir,
                                                            const std::filesystem::path& models);

}  // namespace fin_ai::shared
