// The catalogue, the recommendation for this computer's memory, model status and removal, and
// the shared models folder with its use markers.
#include <gtest/gtest.h>

#include "fin_ai/catalog.hpp"
#include "fin_ai/hardware.hpp"
#include "fin_ai/manager.hpp"
#include "fin_ai/shared.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using fin_ai::catalog::Catalog;
using fin_ai::catalog::Role;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;

TEST(Catalog, BuiltinShipsWithoutAddresses) {
  const auto c = Catalog::builtin();
  ASSERT_EQ(c.models.size(), 3U);
  for (const auto& m : c.models) {
    EXPECT_FALSE(m.url.has_value()) << m.id;
    EXPECT_FALSE(m.sha256.has_value()) << m.id;
  }
  // This size is over 4294967295, so it would not fit in a 32-bit field.
  EXPECT_EQ(c.get("qwen3-8b-instruct-q4km")->size_bytes, 5027783488U);
  // An unknown id gives a null pointer, so callers must check before they use the result.
  EXPECT_EQ(c.get("nope"), nullptr);
}

// Follows the path from raw bytes to a choice: bytes to whole gigabytes, then the status for that
// memory. It returns the model's id and size, or the error text. Sizes are in millions of bytes,
// rounded down: 5027783488 gives 5027.
std::string recommended(std::uint64_t bytes) {
  const auto s =
      fin_ai::manager::status(Catalog::builtin(), fin_ai::hardware::ram_gb_from_bytes(bytes), "/m");
  return s ? s->id + " " + std::to_string(s->size_mb) : s.error();
}

// Memory is rounded to the nearest GiB before it is compared, so a computer reporting slightly
// under 8 GiB still counts as 8. 7.4 becomes 7, too little for any built-in model; 7.6 becomes 8;
// 15.4 becomes 15 and stays with the smaller model; 16 reaches the larger one.
TEST(Catalog, RecommendationByMemory) {
  constexpr double gib = 1073741824.0;
  EXPECT_EQ(recommended(8589934592ULL), "qwen3-4b-instruct-q4km 2497");
  EXPECT_EQ(recommended(static_cast<std::uint64_t>(7.4 * gib)),
            "This computer does not have enough memory for the built-in models.");
  EXPECT_EQ(recommended(static_cast<std::uint64_t>(7.6 * gib)), "qwen3-4b-instruct-q4km 2497");
  EXPECT_EQ(recommended(static_cast<std::uint64_t>(15.4 * gib)), "qwen3-4b-instruct-q4km 2497");
  EXPECT_EQ(recommended(static_cast<std::uint64_t>(16 * gib)), "qwen3-8b-instruct-q4km 5027");
  EXPECT_EQ(recommended(static_cast<std::uint64_t>(512 * gib)), "qwen3-8b-instruct-q4km 5027");
  // An exact half rounds up.
  EXPECT_EQ(fin_ai::hardware::ram_gb_from_bytes(static_cast<std::uint64_t>(7.5 * gib)), 8U);
  // These two read the computer running the test, so only a value above zero can be expected.
  EXPECT_GT(fin_ai::hardware::total_ram_gb(), 0U);
  EXPECT_GT(fin_ai::hardware::available_processors(), 0U);
}

// Builds one catalogue entry as JSON. The file name defaults to the id, and nothing is escaped, so
// arguments must not contain quotes or backslashes.
std::string entry(const char* id, const char* role, int ram, bool is_default,
                  const char* file = nullptr) {
  return std::string(R"({"id":")") + id + R"(","role":")" + role + R"(","name":"N","file":")" +
         (file ? file : id) + R"(","size_bytes":1,"license":"MIT","min_ram_gb":)" +
         std::to_string(ram) + R"(,"default":)" + (is_default ? "true" : "false") + "}";
}

// Reads a catalogue made of the given entries and returns the general model chosen for 16 GB,
// "none" if there isn't one, or the parse error.
std::string parse_outcome(const std::string& models) {
  const auto c = Catalog::parse(R"({"schema":1,"models":[)" + models + "]}");
  if (!c) return c.error();
  const auto* best = c->recommend(Role::General, 16);
  // The id is copied into the returned string, because `best` points into the catalogue, which
  // ends with this function.
  return best ? best->id : "none";
}

TEST(Catalog, ReadingAndTies) {
  // A higher memory need wins first: the 16 GB entry beats the default one at 8. At equal need the
  // default wins in either order, and of two defaults the second listed is chosen. Embedding
  // models are not offered for the general role. A file name must be one plain name, so it can't
  // lead out of the folder or take the name .users, which holds the markers. Missing and repeated
  // fields are errors.
  const std::pair<std::string, std::string> cases[] = {
      {entry("a", "general", 8, false) + "," + entry("b", "general", 8, true), "b"},
      {entry("b", "general", 8, true) + "," + entry("a", "general", 8, false), "b"},
      {entry("a", "general", 8, true) + "," + entry("b", "general", 8, true), "b"},
      {entry("a", "general", 16, false) + "," + entry("b", "general", 8, true), "a"},
      {entry("e", "embedding", 1, true), "none"},
      {entry("a", "chat", 8, true), "unknown variant `chat`, expected `general` or `embedding`"},
      {entry("a", "general", 8, true, "../up.gguf"),
       "model a: the file name `../up.gguf` is not one plain name"},
      {entry("a", "general", 8, true, ".users"),
       "model a: the file name `.users` is not one plain name"},
      {R"({"id":"a","role":"general","name":"N","file":"f","size_bytes":1,"license":"MIT","default":true})",
       "missing field `min_ram_gb`"},
      {R"({"id":"a","id":"b","role":"general","name":"N","file":"f","size_bytes":1,"license":"MIT","min_ram_gb":1,"default":true})",
       "duplicate field `id`"},
  };
  for (const auto& [models, want] : cases) {
    SCOPED_TRACE(models);
    EXPECT_EQ(parse_outcome(models), want);
  }
  EXPECT_TRUE(fin_ai::catalog::plain_file_name("model.gguf"));
  for (const char* bad : {"", ".", "..", "a/b", ".hidden"})
    EXPECT_FALSE(fin_ai::catalog::plain_file_name(bad)) << bad;
}

TEST(ModelStatus, InstalledOnlyWithTheFinishedFile) {
  TempFolder dir;
  const auto c = Catalog::builtin();
  const std::string file = "qwen3-4b-instruct-q4_k_m.gguf";
  // An unfinished download has the same name plus ".partial" and must not count as installed.
  write_file(dir / (file + ".partial"), "part");
  auto s = fin_ai::manager::status(c, 8, dir.path());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->installed);
  EXPECT_EQ(s->path, (dir / file).string());
  EXPECT_EQ(fin_ai::manager::installed_path(c, "qwen3-4b-instruct-q4km", dir.path()), std::nullopt);
  write_file(dir / file, "gguf");
  // The status is taken again because the first one describes the folder before the file was
  // finished.
  s = fin_ai::manager::status(c, 8, dir.path());
  EXPECT_TRUE(s->installed);
  // Compared as exact text, so the key names and their order are fixed. The path is pasted in
  // without escaping, which works as long as the temporary folder's path has nothing to escape.
  EXPECT_EQ(
      s->to_json().dump(),
      R"({"ramGb":8,"id":"qwen3-4b-instruct-q4km","name":"Qwen3 4B Instruct","sizeMb":2497,"installed":true,"path":")" +
          (dir / file).string() + R"(","downloadable":false})");
  EXPECT_EQ(fin_ai::manager::installed_path(c, "qwen3-4b-instruct-q4km", dir.path()), dir / file);
  // Only a catalogue entry with an address can be downloaded.
  auto with_address = c;
  // The .invalid domain is reserved and never resolves; having an address is enough for the
  // status.
  for (auto& m : with_address.models) m.url = "https://models.invalid/" + m.file;
  EXPECT_TRUE(fin_ai::manager::status(with_address, 8, dir.path())->downloadable);
}

TEST(ModelRemove, ReleasesTheFileUnlessAnotherApplicationUsesIt) {
  TempFolder dir;
  const auto c = Catalog::builtin();
  const std::string file = "qwen3-4b-instruct-q4_k_m.gguf";
  write_file(dir / "other.gguf", "x");
  // An unknown id is refused, and the other file in the folder is left alone.
  EXPECT_EQ(fin_ai::manager::remove(c, "nope", dir.path(), "marlow").error(), "Unknown model.");
  EXPECT_TRUE(fs::exists(dir / "other.gguf"));

  write_file(dir / file, "model");
  write_file(dir / (file + ".partial"), "part");
  ASSERT_TRUE(fin_ai::shared::register_use(dir.path(), "marlow", {file}));
  ASSERT_TRUE(fin_ai::shared::register_use(dir.path(), "ledgerly", {file}));
  // ledgerly still lists the file, so the call succeeds but the model stays. The partial download
  // goes anyway, and marlow's marker becomes an empty list rather than being deleted.
  ASSERT_TRUE(fin_ai::manager::remove(c, "qwen3-4b-instruct-q4km", dir.path(), "marlow"));
  EXPECT_FALSE(fs::exists(dir / (file + ".partial")));
  EXPECT_TRUE(fs::exists(dir / file));
  EXPECT_EQ(read_file(dir / ".users" / "marlow.json"), "[]");
  // With the other application's marker gone, a second remove deletes the file, although marlow's
  // own marker no longer lists it.
  fs::remove(dir / ".users" / "ledgerly.json");
  ASSERT_TRUE(fin_ai::manager::remove(c, "qwen3-4b-instruct-q4km", dir.path(), "marlow"));
  EXPECT_FALSE(fs::exists(dir / file));
}

TEST(SharedFolder, MarkersAndRelease) {
  TempFolder dir;
  const fs::path m = dir.path();
  EXPECT_EQ(fin_ai::shared::shared_models_dir("/base"),
            fs::path("/base") / MARLOW_MAKER_IDENTIFIER / "models");
  // The names are stored sorted, whatever order they are given in.
  ASSERT_TRUE(fin_ai::shared::register_use(m, "marlow", {"b.gguf", "a.gguf"}));
  EXPECT_EQ(read_file(m / ".users" / "marlow.json"), R"(["a.gguf","b.gguf"])");
  // Registering adds to the marker: b.gguf stays listed though this call names only a.gguf.
  ASSERT_TRUE(fin_ai::shared::register_use(m, "marlow", {"a.gguf"}));
  EXPECT_EQ(read_file(m / ".users" / "marlow.json"), R"(["a.gguf","b.gguf"])");
  // A damaged marker is rewritten from scratch.
  write_file(m / ".users" / "marlow.json", "{broken");
  ASSERT_TRUE(fin_ai::shared::register_use(m, "marlow", {"c.gguf"}));
  EXPECT_EQ(read_file(m / ".users" / "marlow.json"), R"(["c.gguf"])");

  write_file(m / "c.gguf", "x");
  // std::filesystem sees ".json" as a name without an extension, so markers have to be recognised
  // by how the name ends and not by extension().
  write_file(m / ".users" / ".json", R"(["c.gguf"])");  // counts as a marker
  write_file(m / ".users" / "json", R"(["d.gguf"])");   // does not
  // Only other applications' markers block a deletion. marlow lists c.gguf too, but the marker
  // named .json is what makes this false.
  EXPECT_FALSE(fin_ai::shared::can_delete(m, "marlow", "c.gguf"));
  EXPECT_TRUE(fin_ai::shared::can_delete(m, "marlow", "d.gguf"));
  // False means the file was not deleted, yet marlow's claim is still dropped, as the empty marker
  // below shows.
  EXPECT_EQ(fin_ai::shared::release(m, "marlow", "c.gguf"), false);
  EXPECT_TRUE(fs::exists(m / "c.gguf"));
  EXPECT_EQ(read_file(m / ".users" / "marlow.json"), "[]");
  fs::remove(m / ".users" / ".json");
  EXPECT_EQ(fin_ai::shared::release(m, "marlow", "c.gguf"), true);
  EXPECT_FALSE(fs::exists(m / "c.gguf"));
  // A file that isn't there also gives false, since nothing was deleted.
  EXPECT_EQ(fin_ai::shared::release(m, "marlow", "missing.gguf"), false);
  // No markers folder at all: every file may go.
  EXPECT_TRUE(fin_ai::shared::can_delete(m / "elsewhere", "marlow", "c.gguf"));
}

TEST(SharedFolder, MigrateMovesModelFilesOnly) {
  TempFolder dir;
  const fs::path old_dir = dir / "old";
  const fs::path models = dir / "shared" / "models";
  fs::create_directories(old_dir);
  // The same folder as source and target moves nothing, and neither does a source that doesn't
  // exist. In the second case the target folder isn't created either.
  EXPECT_EQ(*fin_ai::shared::migrate_from(old_dir, old_dir), std::vector<std::string>{});
  EXPECT_EQ(*fin_ai::shared::migrate_from(dir / "absent", models), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(models));

  write_file(old_dir / "a.gguf", "aaaa");
  write_file(old_dir / "b.gguf.partial", "bb");
  write_file(old_dir / "notes.txt", "keep");
  // This name exists in both folders. The shared copy wins, the old one is deleted, and the name
  // is missing from the returned list because nothing was moved.
  write_file(old_dir / "dup.gguf", "old copy");
  fs::create_directories(models);
  write_file(models / "dup.gguf", "shared copy");
  auto moved = fin_ai::shared::migrate_from(old_dir, models);
  ASSERT_TRUE(moved);
  // Directory listings come in no fixed order, so the names are sorted before they are compared.
  std::sort(moved->begin(), moved->end());
  EXPECT_EQ(*moved, (std::vector<std::string>{"a.gguf", "b.gguf.partial"}));
  EXPECT_EQ(read_file(models / "a.gguf"), "aaaa");
  EXPECT_EQ(read_file(models / "dup.gguf"), "shared copy");
  EXPECT_FALSE(fs::exists(old_dir / "dup.gguf"));
  // A file that is neither a model nor a partial download stays where it was, so the old folder
  // has to stay too.
  EXPECT_TRUE(fs::exists(old_dir / "notes.txt"));
}

}  // namespace
