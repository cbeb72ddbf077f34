// fin_ai/catalog.hpp: the built-in catalogue of models this computer can run. The catalogue file
// is a setting of the build (MARLOW_MODEL_CATALOG); download addresses and digests are optional.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_ai::catalog {

enum class Role { General, Embedding };  // JSON "general", "embedding"

struct ModelEntry {
  std::string id;
  Role role = Role::General;
  std::string name;
  std::string file;  // one plain file name in the models folder
  std::uint64_t size_bytes = 0;
  std::string license;
  std::uint64_t min_ram_gb = 0;    // the least memory, in whole gigabytes, the model is offered for
  bool is_default = false;         // JSON "default": preferred among equal min_ram_gb
  std::optional<std::string> url;  // HTTPS address of the file
  std::optional<std::string> sha256;  // digest of the whole file, hex
};

struct Catalog {
  std::uint32_t schema = 0;
  std::vector<ModelEntry> models;

  // The catalogue embedded at build time; a broken one stops the program.
  static Catalog builtin();
  // Reads catalogue JSON: listed keys required but url and sha256, no key twice, a known role,
  // and file names that are one plain path component.
  [[nodiscard]] static tl::expected<Catalog, std::string> parse(std::string_view json_text);

  // The first entry with this id, or nullptr.
  const ModelEntry* get(std::string_view id) const;
  // Of the entries of `role` whose min_ram_gb fits `ram_gb`: the greatest (min_ram_gb, default),
  // the later one on a tie; nullptr when none fits.
  const ModelEntry* recommend(Role role, std::uint64_t ram_gb) const;
};

// One plain path component: not empty, not "." or "..", no "/" or NUL, not hidden (a leading "."
// would reach the use markers' folder).
bool plain_file_name(std::string_view name);

}  // namespace fin_ai::catalog
