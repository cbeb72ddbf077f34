// Every file the program opens by its path is opened by the file layer (fin_core/file_io.hpp and
// atomic_file.hpp), which judges it on a path-only descriptor first: a raw open anywhere else
// could be of the store under another name, and closing that descriptor would drop the process's
// locks on the store (another process may then delete its live log), or could wait for good on a
// named pipe. This test reads the program's sources and names each raw open outside the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The few files the program owns that are opened as they are, each with why.
struct Allowed {
  std::string_view file;         // relative to the source tree
  std::string_view on_the_line;  // a text the allowed line holds
  std::string_view why;
};
constexpr Allowed kAllowed[] = {
    {"components/fin-ai/src/llama.cpp", "\"/dev/urandom\"",
     "the system's random device (a device, so no regular-file opener takes it), read only when "
     "libsodium cannot start"},
    {"components/fin-ai/src/llama.cpp", "\"/dev/null\"",
     "the model server's standard streams, between fork and exec, where only async-signal-safe "
     "calls may run"},
    {"components/fin-ingest/src/run_isolated.cpp", "\"/proc/self/statm\"",
     "the kernel's figures of this process"},
    {"apps/desktop/src/note_file.cpp", "O_CREAT",
     "the start-up note, also written from the crash handler, where only async-signal-safe calls "
     "may run (the guard takes a lock); made in the data folder, which is the owner's alone"},
};

// The file layer itself.
constexpr std::string_view kLayer[] = {"components/fin-core/src/file_io.cpp",
                                       "components/fin-core/src/folder_open.cpp",
                                       "components/fin-core/src/atomic_file.cpp"};

// The line with its comment cut and the contents of its string literals dropped (the quotes
// stay), so that neither is taken for code.
std::string code_of(std::string_view line) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        out += c;
        quote = 0;
      }
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '"' || c == '\'') quote = c;
    out += c;
  }
  return out;
}

// Whether the line opens a file or a folder by its path without the file layer.
bool opens_raw(std::string_view line) {
  const std::string trimmed(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
  if (trimmed.starts_with("#include") || trimmed.starts_with("*") || trimmed.starts_with("/*"))
    return false;
  if (line.find("open") == std::string_view::npos &&
      line.find("fstream") == std::string_view::npos && line.find("copy") == std::string_view::npos)
    return false;
  const std::string code = code_of(line);
  // Calls of the C library and the system, qualified or not, never a member of ours.
  static const std::regex calls(
      R"((^|[^\w.>:])(::|std::)?(fopen|fopen64|freopen|open64|openat|openat64|openat2|creat|opendir)\s*\()");
  static const std::regex global_open(R"((^|[^\w])::open\s*\()");
  // A bare open( is the system's when it is handed a path or the system's flags.
  static const std::regex bare_open(R"((^|[^\w.>:])open\s*\(\s*(""|[^,()]*c_str\(\)))");
  static const std::regex flags(R"(\bopen\s*\(.*\bO_[A-Z]+)");
  static const std::regex streams(R"(\b(basic_)?[io]?fstream\b)");
  static const std::regex copies(R"(\bcopy_file\s*\(|\b(fs|filesystem)::copy\s*\(|\bSYS_open)");
  return std::regex_search(code, calls) || std::regex_search(code, global_open) ||
         std::regex_search(code, bare_open) || std::regex_search(code, flags) ||
         std::regex_search(code, streams) || std::regex_search(code, copies);
}

TEST(FileDoors, ARawOpenIsToldFromTheProgramsOwnOpens) {
  const std::pair<std::string_view, bool> cases[] = {
      {"  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);", true},
      {"  Fd dir(::openat(dir, name.c_str(), O_RDONLY));", true},
      {"  std::FILE* f = std::fopen(p.c_str(), \"rb\");", true},
      {"  FILE* f = fopen(name, \"r\");", true},
      {"  const int fd = open(path.c_str(), O_RDONLY);", true},
      {"  int fd = open(\"/etc/x\", flags);", true},
      {"  int fd = open(file, O_WRONLY | O_APPEND);", true},
      {"  std::ifstream in(path, std::ios::binary);", true},
      {"  std::ofstream(path) << text;", true},
      {"  std::fstream both(path);", true},
      {"  fs::copy_file(from, to, ec);", true},
      {"  DIR* d = opendir(folder.c_str());", true},
      {"  auto conn = http::Connection::open(\"127.0.0.1\", port, limit);", false},
      {"  MARLOW_TRY(s.open());", false},
      {"  write(i, archive, archive.open(\"sheet.xml\"));", false},
      {"  return open(true, [n](Dom& d) { return d.start_object(n); });", false},
      {"  auto fd = fin_core::file_io::open_for_reading(path);", false},
      {"  DIR* dir = ::fdopendir(fd);", false},
      {"  file = ::fdopen(fd, \"ab\");", false},
      {"#include <fstream>", false},
      {"  // closing a descriptor: ::open(path.c_str(), O_RDONLY) would drop the locks", false},
      {"  const char* text = \"::open(path.c_str(), O_RDONLY)\";", false},
  };
  for (const auto& [line, raw] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(opens_raw(line), raw);
  }
}

TEST(FileDoors, EveryFileIsOpenedThroughTheFileLayer) {
  const fs::path root = MARLOW_SOURCE_DIR;
  std::vector<fs::path> folders = {root / "apps/desktop/src"};
  for (const auto& component : fs::directory_iterator(root / "components")) {
    for (const char* part : {"src", "include"})
      if (fs::is_directory(component.path() / part)) folders.push_back(component.path() / part);
  }
  ASSERT_GT(folders.size(), 10u) << "the source tree is not at " << root;
  std::string found;
  std::vector<int> used(std::size(kAllowed), 0);
  std::size_t files = 0;
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
      const std::string name = entry.path().lexically_relative(root).generic_string();
      if (std::ranges::find(kLayer, name) != std::end(kLayer)) continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (!opens_raw(line)) continue;
        const auto allowed = std::ranges::find_if(kAllowed, [&](const Allowed& a) {
          return a.file == name && line.find(a.on_the_line) != std::string::npos;
        });
        if (allowed != std::end(kAllowed)) {
          ++used[static_cast<std::size_t>(allowed - std::begin(kAllowed))];
          continue;
        }
        found += name + ":" + std::to_string(number) + ": " + line + "\n";
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_EQ(found, "") << "open these through fin_core/file_io.hpp";
  for (std::size_t i = 0; i < std::size(kAllowed); ++i)
    EXPECT_GT(used[i], 0) << kAllowed[i].file << " no longer opens " << kAllowed[i].on_the_line
                          << ": take it off the allowed list";
}

}  // namespace
