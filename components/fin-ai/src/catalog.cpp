// catalog.cpp: reading the catalogue and choosing a model for this computer's memory.
#include "fin_ai/catalog.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "fin_core/json.hpp"

namespace fin_ai::catalog {

extern const std::string_view builtin_text;

// This name is joined to the models folder, where an absolute path would replace the folder and
// ".." would leave it, so slashes and a leading dot are refused: "model.gguf" passes, "a/b" and
// ".users" do not. A NUL is refused because a C string would end there and name another file.
bool plain_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

namespace {

// The value is read as a signed 64-bit number and negatives are refused before the cast, which
// would turn -1 into 18446744073709551615. The largest accepted value is therefore 2^63 - 1.
tl::expected<std::uint64_t, std::string> unsigned_field(const fin_core::json::Record& r,
                                                        std::string_view key) {
  const auto v = r.i64(key);
  if (!v) return tl::unexpected(v.error());
  if (*v < 0) return tl::unexpected(fmt::format("invalid value for field `{}`: {}", key, *v));
  return static_cast<std::uint64_t>(*v);
}

tl::expected<ModelEntry, std::string> read_entry(const fin_core::json::Json& value) {
  auto r =
      fin_core::json::Record::from(value, {"id", "role", "name", "file", "size_bytes", "license",
                                           "min_ram_gb", "default", "url", "sha256"});
  if (!r) return tl::unexpected(r.error());
  ModelEntry e;
  const auto take = [&](std::string_view key, std::string& to) -> tl::expected<void, std::string> {
    auto v = r->str(key);
    if (!v) return tl::unexpected(v.error());
    to = std::move(*v);
    return {};
  };
  std::string role;
  // The first failing field ends the read, so the order of this list decides which error is
  // reported. The role goes into a local string because it still has to be matched to the enum
  // below.
  for (const auto& [key, to] : {std::pair<std::string_view, std::string*>{"id", &e.id},
                                {"role", &role},
                                {"name", &e.name},
                                {"file", &e.file},
                                {"license", &e.license}}) {
    if (auto ok = take(key, *to); !ok) return tl::unexpected(ok.error());
  }
  if (role == "general") {
    e.role = Role::General;
  } else if (role == "embedding") {
    e.role = Role::Embedding;
  } else {
    return tl::unexpected(
        fmt::format("unknown variant `{}`, expected `general` or `embedding`", role));
  }
  if (!plain_file_name(e.file)) {
    return tl::unexpected(
        fmt::format("model {}: the file name `{}` is not one plain name", e.id, e.file));
  }
  auto size = unsigned_field(*r, "size_bytes");
  if (!size) return tl::unexpected(size.error());
  e.size_bytes = *size;
  auto ram = unsigned_field(*r, "min_ram_gb");
  if (!ram) return tl::unexpected(ram.error());
  e.min_ram_gb = *ram;
  auto is_default = r->boolean("default");
  if (!is_default) return tl::unexpected(is_default.error());
  e.is_default = *is_default;
  // An entry without an address or checksum still parses and can be recommended; download_with is
  // what refuses it, as not published yet.
  auto url = r->opt_str("url");
  if (!url) return tl::unexpected(url.error());
  e.url = std::move(*url);
  auto sha = r->opt_str("sha256");
  if (!sha) return tl::unexpected(sha.error());
  e.sha256 = std::move(*sha);
  return e;
}

}  // namespace

tl::expected<Catalog, std::string> Catalog::parse(std::string_view json_text) {
  auto doc = fin_core::json::parse(json_text);
  if (!doc) return tl::unexpected(doc.error());
  auto top = fin_core::json::Record::from(*doc, {"schema", "models"});
  if (!top) return tl::unexpected(top.error());
  Catalog c;
  auto schema = unsigned_field(*top, "schema");
  if (!schema) return tl::unexpected(schema.error());
  c.schema = static_cast<std::uint32_t>(*schema);
  auto models = top->value("models");
  if (!models) return tl::unexpected(models.error());
  if (!models->is_array())
    return tl::unexpected(std::string("invalid type for field `models`: expected an array"));
  // One bad entry fails the whole catalogue, so a caller gets a complete list in file order or an
  // error.
  for (const auto& m : *models) {
    auto entry = read_entry(m);
    if (!entry) return tl::unexpected(entry.error());
    c.models.push_back(std::move(*entry));
  }
  return c;
}

Catalog Catalog::builtin() {
  auto c = parse(builtin_text);
  if (!c) {
    std::fprintf(stderr, "built-in catalog is valid JSON: %s\n", c.error().c_str());
    std::abort();
  }
  return std::move(*c);
}

// The pointer leads into `models`, so it lasts only while this catalogue lives and its list is
// unchanged. With duplicate ids the first entry wins.
const ModelEntry* Catalog::get(std::string_view id) const {
  for (const auto& m : models) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const ModelEntry* Catalog::recommend(Role role, std::uint64_t ram_gb) const {
  const ModelEntry* best = nullptr;
  for (const auto& m : models) {
    if (m.role != role || m.min_ram_gb > ram_gb) continue;
    // Among the models that fit, the highest memory need wins, then the default flag, then the
    // later entry because of >=. With 16 GB, an entry needing 12 beats a default needing 8, and of
    // two needing 8 the default wins in either order. The result stays nullptr when nothing fits.
    if (best == nullptr ||
        std::pair(m.min_ram_gb, m.is_default) >= std::pair(best->min_ram_gb, best->is_default)) {
      best = &m;
    }
  }
  return best;
}

}  // namespace fin_ai::catalog
