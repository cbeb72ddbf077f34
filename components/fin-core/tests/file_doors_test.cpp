// Every file and folder the program reaches is reached through the file layer (fin_core/file_io.hpp
// and atomic_file.hpp), which judges a path before anything is opened: a raw open anywhere else
// could be of the store under another name, and closing that descriptor would drop the process's
// locks on the store (another process may then delete its live log), could wait for good on a
// named pipe, or could follow a link out of a folder the program alone writes. This test reads
// what every object file of the program calls, as the linker sees it, so that no spelling of such
// a call passes: outside the layer's own calls of the system (src/file_calls.cpp), nothing may
// call the system or the standard library to open, create, truncate, list, rename, remove or
// change the mode of a path, and that file defines only the layer's doors, each safe by what it
// asks for. A call of `syscall` is read for its number.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Calls of the C library and the system, by their exact names, that name a file or a folder to
// open, make, cut, list, rename, remove, link or change. Looking at a path (stat, access,
// readlink, realpath) opens nothing and is left out, as are sockets and the running of programs.
constexpr std::string_view kSystemCalls[] = {
    "open",
    "open64",
    "__open_2",
    "__open64_2",
    "openat",
    "openat64",
    "__openat_2",
    "__openat64_2",
    "openat2",
    "creat",
    "creat64",
    "fopen",
    "fopen64",
    "freopen",
    "freopen64",
    "opendir",
    "scandir",
    "scandir64",
    "scandirat",
    "scandirat64",
    "ftw",
    "ftw64",
    "nftw",
    "nftw64",
    "fts_open",
    "glob",
    "glob64",
    "truncate",
    "truncate64",
    "open_by_handle_at",
    "mkdir",
    "mkdirat",
    "mkfifo",
    "mkfifoat",
    "mknod",
    "mknodat",
    "mkstemp",
    "mkstemp64",
    "mkostemp",
    "mkostemp64",
    "mkstemps",
    "mkostemps",
    "mkdtemp",
    "tmpfile",
    "tmpfile64",
    "tmpnam",
    "tempnam",
    "link",
    "linkat",
    "symlink",
    "symlinkat",
    "rename",
    "renameat",
    "renameat2",
    "unlink",
    "unlinkat",
    "remove",
    "rmdir",
    "chmod",
    "lchmod",
    "fchmodat",
    "chown",
    "lchown",
    "fchownat",
    "utime",
    "utimes",
    "lutimes",
    "futimesat",
    "utimensat",
    "setxattr",
    "lsetxattr",
    "removexattr",
    "lremovexattr",
    "inotify_add_watch",
    "sqlite3_open",
    "sqlite3_open16",
    "sqlite3_open_v2",
    "magic_file",
    "magic_load",
    "g_open",
    "g_fopen",
    "g_freopen",
    "g_creat",
    "g_mkdir",
    "g_mkdir_with_parents",
    "g_rename",
    "g_remove",
    "g_unlink",
    "g_rmdir",
    "g_chmod",
    "g_file_get_contents",
    "g_file_set_contents",
    "g_file_set_contents_full",
    "g_file_open_tmp",
    "g_mkstemp",
    "g_dir_open",
    "png_image_begin_read_from_file",
    "png_image_write_to_file",
    "heif_context_read_from_file",
    "heif_context_write_to_file",
};

// The same in C++, as demangled names: the standard library's file streams and folder
// iterators and its calls that change a path, and the libraries' readers of a named file.
const std::regex& cxx_calls() {
  static const std::regex calls(
      R"(std::basic_(i|o)?fstream<)"
      R"(|^std::basic_filebuf<.*>::open\()"
      R"(|^std::__basic_file<.*>::open\()"
      R"(|^std::filesystem::(recursive_)?directory_iterator::)"
      R"(|^std::filesystem::(copy|copy_file|copy_symlink|create_directory|create_directories)"
      R"(|create_directory_symlink|create_hard_link|create_symlink|rename|remove|remove_all)"
      R"(|resize_file|permissions)\()"
      R"(|^std::filesystem::last_write_time\(.*__file_clock)"
      R"(|^QPDF::processFile\(|^QPDFWriter::QPDFWriter\(QPDF&, char const\*)"
      R"(|^QPDFWriter::setOutputFilename\(|^poppler::document::load_from_file\()"
      R"(|^pugi::xml_document::(load|save)_file\()");
  return calls;
}

// A demangled name as written, less the library's ABI tags, so that one pattern reads both.
std::string plain(std::string name) {
  for (const std::string_view tag : {"[abi:cxx11]", "__cxx11::"}) {
    for (auto at = name.find(tag); at != std::string::npos; at = name.find(tag))
      name.erase(at, tag.size());
  }
  return name;
}

// Whether the symbol (demangled) opens, makes or changes a path; `syscall` is read on its own.
bool reaches_a_path(const std::string& symbol) {
  const std::string name = plain(symbol);
  if (std::ranges::find(kSystemCalls, name) != std::end(kSystemCalls)) return true;
  return std::regex_search(name, cxx_calls());
}

// System calls made by number that reach no path, with why they are made.
struct Numbered {
  long number;
  std::string_view object;  // the source it is allowed in; empty: any
  std::string_view why;
};
const Numbered kNumbered[] = {
    {SYS_futex, "",
     "libstdc++'s waits on an atomic (std::atomic::wait, latches, stop tokens), inlined from its "
     "headers"},
    {SYS_close_range, "components/fin-ai/src/llama.cpp",
     "closing every inherited descriptor in the model server's child before exec"},
    {SYS_openat2, "components/fin-core/src/file_calls.cpp",
     "the layer's opening of a folder with no link followed at any step"},
};

// The few calls outside the layer that stay as they are, each with why.
struct Allowed {
  std::string_view object;  // the source the object is built from
  std::string_view symbol;
  std::string_view why;
};
constexpr Allowed kAllowed[] = {
    {"components/fin-ai/src/llama.cpp", "fopen",
     "the system's random device (a device, so no regular-file opener takes it), read only when "
     "libsodium cannot start"},
    {"components/fin-ai/src/llama.cpp", "open",
     "the model server's standard streams, /dev/null, between fork and exec, where only "
     "async-signal-safe calls may run"},
    {"apps/desktop/src/note_file.cpp", "open",
     "the start-up note, also written from the crash handler, where only async-signal-safe calls "
     "may run (the guard takes a lock); made in the data folder, which is the owner's alone"},
    {"components/fin-db/src/db.cpp", "sqlite3_open_v2",
     "the store's engine opening the store itself, marlow.db in the data folder, by its path: "
     "the engine is the one holder of its file"},
};

// The layer's calls of the system, each a door safe by what it asks for (file_calls.hpp).
constexpr std::string_view kLayerCalls = "components/fin-core/src/file_calls.cpp";
struct Door {
  std::string_view signature;
  std::string_view why;
};
constexpr Door kDoors[] = {
    {"fin_core::file_io::calls::path_only(int, char const*, fin_core::file_io::calls::Links)",
     "a path-only descriptor: reads nothing, never waits, its closing drops no lock"},
    {"fin_core::file_io::calls::folder(int, char const*, fin_core::file_io::calls::Links)",
     "a folder opened as one: never a pipe, a device or the store"},
    {"fin_core::file_io::calls::folder_no_links(char const*)",
     "a folder from \"/\" with no link followed at any step"},
    {"fin_core::file_io::calls::made_file(int, char const*, unsigned int, bool)",
     "a file made new, no link followed: nobody's store and no pipe"},
    {"fin_core::file_io::calls::judge(fin_core::file_io::Fd)",
     "the judging of a path-only descriptor: a regular file that is no store's"},
    {"fin_core::file_io::calls::reopened(fin_core::file_io::calls::Judged const&, int)",
     "the one way to a file's contents: through what `judge` accepted"},
    {"fin_core::file_io::calls::made_folder(int, char const*, unsigned int)",
     "a folder made in an open folder"},
    {"fin_core::file_io::calls::removed(int, char const*, bool)",
     "an entry of an open folder removed as itself"},
    {"fin_core::file_io::calls::renamed(int, char const*, int, char const*, bool)",
     "an entry of an open folder renamed as itself"},
    {"fin_core::file_io::calls::linked(fin_core::file_io::Fd const&, int, char const*)",
     "a new name for the very file open, replacing nothing"},
    {"fin_core::file_io::calls::mode_changed(fin_core::file_io::Fd const&, unsigned int)",
     "the mode of the very file open"},
};

// ---- Reading the objects ----

// What a command prints; empty when it cannot run.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 65536> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

std::string quoted(const fs::path& path) {
  std::string out = "'";
  for (const char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The program's object files, by the source each is built from ("components/fin-ai/src/llama.cpp").
std::map<std::string, fs::path> program_objects() {
  std::map<std::string, fs::path> out;
  const fs::path list = MARLOW_PROGRAM_OBJECTS;
  const fs::path build = list.parent_path();
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const fs::path object = fs::path(line).lexically_normal();
    std::string source = object.lexically_relative(build).generic_string();
    static const std::regex target_dir(R"(CMakeFiles/[^/]+\.dir/)");
    source = std::regex_replace(source, target_dir, "");
    if (source.ends_with(".o")) source.resize(source.size() - 2);
    out.emplace(source, object);
  }
  return out;
}

// The names `nm` prints for the objects (demangled), by object: what each calls (`undefined`)
// or defines in its code.
std::map<fs::path, std::vector<std::string>> symbols(const std::vector<fs::path>& objects,
                                                     bool undefined) {
  std::string command = undefined ? "nm -A -C --undefined-only" : "nm -A -C --defined-only";
  for (const auto& object : objects) command += " " + quoted(object);
  std::map<fs::path, std::vector<std::string>> out;
  std::istringstream lines(output_of(command + " 2>/dev/null"));
  // "<object>:<value or spaces> <type> <name>"
  static const std::regex line_form(R"(^(.*?\.o):[0-9a-f ]* ([A-Za-z]) (.*)$)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, m, line_form)) continue;
    const char type = m[2].str()[0];
    if (!undefined && type != 'T' && type != 't' && type != 'W') continue;
    out[fs::path(m[1].str())].push_back(m[3].str());
  }
  return out;
}

// The numbers of the system calls made through `syscall` in a disassembly (objdump -dr), in
// order; -1 for one whose number the code does not say. x86-64: the number is the first
// argument, the last value put in %edi or %rdi before the call, on the way that reaches it: no
// other call, no place a jump of its section lands and no function's start between the two.
std::vector<long> syscall_numbers(const std::string& disassembly) {
  static const std::regex section(R"(^Disassembly of section (.*):$)");
  static const std::regex address(R"(^\s*([0-9a-f]+):\t)");
  static const std::regex jump(R"(\tj[a-z]+\s+([0-9a-f]+) <)");
  static const std::regex function_start(R"(^[0-9a-f]+ <.*>:$)");
  static const std::regex relocation(R"(^\s*[0-9a-f]+: R_X86_64_)");
  static const std::regex call_of_syscall(R"(R_X86_64_PLT32\s+syscall-0x4$)");
  static const std::regex leaves(R"(\t(call|jmp)\b)");
  static const std::regex immediate(R"(\tmov[lq]?\s+\$0x([0-9a-f]+),%[er]di$)");
  static const std::regex cleared(R"(\txor[lq]?\s+%([er]di),%\1$)");
  static const std::regex written(R"(,%[er]di$)");
  std::vector<std::string> lines;
  std::set<std::string> landings;  // "<section> <address>"
  std::smatch m;
  {
    std::istringstream in(disassembly);
    std::string in_section;
    for (std::string line; std::getline(in, line);) {
      if (std::regex_match(line, m, section)) in_section = m[1].str();
      if (std::regex_search(line, m, jump)) landings.insert(in_section + " " + m[1].str());
      lines.push_back(std::move(line));
    }
  }
  std::vector<long> out;
  long edi = -1;  // unknown
  std::string in_section;
  bool left = false;  // the last instruction called or jumped away
  for (const auto& line : lines) {
    if (std::regex_match(line, m, section)) {
      in_section = m[1].str();
      edi = -1;
      left = false;
    } else if (std::regex_search(line, relocation)) {
      if (std::regex_search(line, call_of_syscall)) out.push_back(edi);
      if (left) edi = -1;
    } else if (std::regex_match(line, function_start)) {
      edi = -1;
      left = false;
    } else if (std::regex_search(line, m, address)) {
      // Reached after a call of this object's own code, or from a jump: what %edi holds is
      // unknown.
      if (left || landings.contains(in_section + " " + m[1].str())) edi = -1;
      left = std::regex_search(line, leaves);
      if (left) continue;
      if (std::regex_search(line, m, immediate))
        edi = std::stol(m[1].str(), nullptr, 16);
      else if (std::regex_search(line, cleared))
        edi = 0;
      else if (std::regex_search(line, written))
        edi = -1;
    }
  }
  return out;
}

// ---- The tests ----

TEST(FileDoors, ASpellingThatReachesAPathIsToldFromTheProgramsOwnCalls) {
  const std::pair<std::string_view, bool> cases[] = {
      {"open", true},
      {"open64", true},
      {"__open_2", true},
      {"openat", true},
      {"fopen64", true},
      {"freopen", true},
      {"creat", true},
      {"opendir", true},
      {"scandir", true},
      {"truncate", true},
      {"open_by_handle_at", true},
      {"mkostemp", true},
      {"unlink", true},
      {"renameat2", true},
      {"chmod", true},
      {"sqlite3_open_v2", true},
      {"std::basic_filebuf<char, std::char_traits<char> >::open(char const*, std::_Ios_Openmode)",
       true},
      {"std::basic_ifstream<char, std::char_traits<char> >::basic_ifstream(std::__cxx11::basic_"
       "string<char, std::char_traits<char>, std::allocator<char> > const&, std::_Ios_Openmode)",
       true},
      {"VTT for std::basic_ofstream<char, std::char_traits<char> >", true},
      {"std::basic_fstream<char, std::char_traits<char> >::~basic_fstream()", true},
      {"std::__basic_file<char>::open(char const*, std::_Ios_Openmode, int)", true},
      {"std::filesystem::__cxx11::directory_iterator::directory_iterator(std::filesystem::__cxx11::"
       "path const&, std::filesystem::directory_options, std::error_code*)",
       true},
      {"std::filesystem::__cxx11::recursive_directory_iterator::operator++()", true},
      {"std::filesystem::remove(std::filesystem::__cxx11::path const&, std::error_code&)", true},
      {"std::filesystem::remove_all(std::filesystem::__cxx11::path const&)", true},
      {"std::filesystem::create_directories(std::filesystem::__cxx11::path const&, "
       "std::error_code&)",
       true},
      {"std::filesystem::copy_symlink(std::filesystem::__cxx11::path const&, "
       "std::filesystem::__cxx11::path const&)",
       true},
      {"std::filesystem::copy(std::filesystem::__cxx11::path const&, std::filesystem::__cxx11::"
       "path const&, std::filesystem::copy_options, std::error_code&)",
       true},
      {"std::filesystem::resize_file(std::filesystem::__cxx11::path const&, unsigned long)", true},
      {"std::filesystem::permissions(std::filesystem::__cxx11::path const&, "
       "std::filesystem::perms, std::filesystem::perm_options, std::error_code&)",
       true},
      {"std::filesystem::last_write_time(std::filesystem::__cxx11::path const&, "
       "std::chrono::time_point<std::filesystem::__file_clock, std::chrono::duration<long, "
       "std::ratio<1l, 1000000000l> > >, std::error_code&)",
       true},
      {"QPDF::processFile(char const*, char const*)", true},
      // Looks at a path, or works on what is already open, or is the program's own.
      {"fdopendir", false},
      {"fdopen", false},
      {"fstatat", false},
      {"readlink", false},
      {"magic_open", false},
      {"sane_open", false},
      {"crypto_box_seal_open", false},
      {"sqlite3_close_v2", false},
      {"std::filesystem::status(std::filesystem::__cxx11::path const&, std::error_code&)", false},
      {"std::filesystem::weakly_canonical(std::filesystem::__cxx11::path const&, "
       "std::error_code&)",
       false},
      {"std::filesystem::last_write_time(std::filesystem::__cxx11::path const&, "
       "std::error_code&)",
       false},
      {"std::filesystem::__cxx11::path::_M_split_cmpts()", false},
      {"std::basic_filebuf<char, std::char_traits<char> >::close()", false},
      {"fin_core::file_io::open_for_reading(std::filesystem::__cxx11::path const&)", false},
      {"fin_ai::loopback_http::Connection::open(std::__cxx11::basic_string<char, "
       "std::char_traits<char>, std::allocator<char> > const&, unsigned short, "
       "std::chrono::duration<long, std::ratio<1l, 1000l> >)",
       false},
      {"fin_sync::folder::Folder::remove_device(std::basic_string_view<char, "
       "std::char_traits<char> >) const",
       false},
      {"QPDFWriter::QPDFWriter(QPDF&)", false},
  };
  for (const auto& [symbol, reaches] : cases) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(reaches_a_path(std::string(symbol)), reaches);
  }
}

TEST(FileDoors, ASystemCallsNumberIsReadFromTheCodeBeforeIt) {
  const std::pair<std::string_view, std::vector<long>> cases[] = {
      {"0 <f()>:\n  4:\tmov    $0xca,%edi\n  9:\tcall   e <f()+0xe>\n\t\t\ta: R_X86_64_PLT32\t"
       "syscall-0x4\n",
       {202}},
      {"0 <f()>:\n  4:\tmov    $0x101,%edi\n  6:\tmov    $0x1,%edx\n  9:\tcall   e\n\t\t\ta: "
       "R_X86_64_PLT32\tsyscall-0x4\n",
       {257}},
      {"0 <f()>:\n  2:\txor    %edi,%edi\n  9:\tcall   e\n\t\t\ta: R_X86_64_PLT32\tsyscall-0x4\n",
       {0}},
      // A number the code computes, or one set in another function or before a jump.
      {"0 <f()>:\n  2:\tmov    %ebx,%edi\n  9:\tcall   e\n\t\t\ta: R_X86_64_PLT32\tsyscall-0x4\n",
       {-1}},
      {"0 <f()>:\n  4:\tmov    $0xca,%edi\n10 <g()>:\n 19:\tcall   e\n\t\t\t1a: R_X86_64_PLT32\t"
       "syscall-0x4\n",
       {-1}},
      {"0 <f()>:\n  0:\tjmp    9 <f()+0x9>\n  4:\tmov    $0xca,%edi\n  9:\tcall   e\n\t\t\ta: "
       "R_X86_64_PLT32\tsyscall-0x4\n",
       {-1}},
      {"0 <f()>:\n  4:\tmov    $0xca,%edi\n  9:\tcall   e <g()>\n\t\t\ta: R_X86_64_PLT32\t"
       "g()-0x4\n  e:\tcall   14\n\t\t\tf: R_X86_64_PLT32\tsyscall-0x4\n",
       {-1}},
      // A call that is a jump at the end of a function.
      {"0 <f()>:\n  2d:\tmov    $0xca,%edi\n  32:\txor    %eax,%eax\n  34:\tjmp    39 <f()+0x39>\n"
       "\t\t\t35: R_X86_64_PLT32\tsyscall-0x4\n",
       {202}},
      // A jump elsewhere leaves the way through as it was, and one of another section lands
      // elsewhere.
      {"Disassembly of section .text.unlikely:\n0 <f() [clone .cold]>:\n  0:\tjmp    9 <f()+0x9>\n"
       "Disassembly of section .text:\n0 <f()>:\n  4:\tmov    $0xca,%edi\n  9:\tcall   e\n"
       "\t\t\ta: R_X86_64_PLT32\tsyscall-0x4\n",
       {202}},
      {"0 <f()>:\n  4:\tmov    $0xca,%edi\n  6:\tjne    20 <f()+0x20>\n  9:\tcall   e\n\t\t\ta: "
       "R_X86_64_PLT32\tsyscall-0x4\n",
       {202}},
  };
  for (const auto& [text, numbers] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(syscall_numbers(std::string(text)), numbers);
  }
}

TEST(FileDoors, EveryPathIsReachedThroughTheFileLayer) {
  const auto objects = program_objects();
  ASSERT_GT(objects.size(), 300u) << "the program's objects are not listed at "
                                  << MARLOW_PROGRAM_OBJECTS;
  ASSERT_TRUE(objects.contains(std::string(kLayerCalls)));
  std::vector<fs::path> paths;
  for (const auto& [source, object] : objects) paths.push_back(object);
  const auto called = symbols(paths, true);
  ASSERT_GT(called.size(), 300u) << "nm did not read the objects";

  std::string found;
  std::vector<int> used(std::size(kAllowed), 0);
  std::vector<int> numbers_used(std::size(kNumbered), 0);
  for (const auto& [source, object] : objects) {
    const auto at = called.find(object);
    if (at == called.end()) continue;
    for (const auto& symbol : at->second) {
      if (plain(symbol) == "syscall") {
#if defined(__x86_64__)
        const auto numbers = syscall_numbers(
            output_of("objdump -dr --no-show-raw-insn " + quoted(object) + " 2>/dev/null"));
        if (numbers.empty()) found += source + ": syscall, its calls unread\n";
        for (const long number : numbers) {
          const auto known = std::ranges::find_if(kNumbered, [&](const Numbered& n) {
            return n.number == number && (n.object.empty() || n.object == source);
          });
          if (known == std::end(kNumbered)) {
            found += source + ": syscall(" + std::to_string(number) + ")\n";
          } else {
            ++numbers_used[static_cast<std::size_t>(known - std::begin(kNumbered))];
          }
        }
#else
        found += source + ": syscall\n";
#endif
        continue;
      }
      if (!reaches_a_path(symbol) || source == kLayerCalls) continue;
      const auto allowed = std::ranges::find_if(kAllowed, [&](const Allowed& a) {
        return a.object == source && a.symbol == plain(symbol);
      });
      if (allowed != std::end(kAllowed)) {
        ++used[static_cast<std::size_t>(allowed - std::begin(kAllowed))];
        continue;
      }
      found += source + ": " + symbol + "\n";
    }
  }
  EXPECT_EQ(found, "") << "reach these through fin_core/file_io.hpp or atomic_file.hpp";
  for (std::size_t i = 0; i < std::size(kAllowed); ++i)
    EXPECT_GT(used[i], 0) << kAllowed[i].object << " no longer calls " << kAllowed[i].symbol
                          << ": take it off the allowed list";
#if defined(__x86_64__)
  for (std::size_t i = 0; i < std::size(kNumbered); ++i)
    EXPECT_GT(numbers_used[i], 0) << "no object makes system call " << kNumbered[i].number
                                  << ": take it off the list";
#endif
}

TEST(FileDoors, TheLayersCallsOfTheSystemAreItsDoorsAlone) {
  const auto objects = program_objects();
  ASSERT_TRUE(objects.contains(std::string(kLayerCalls)));
  const auto object = objects.at(std::string(kLayerCalls));
  const auto defined = symbols({object}, false)[object];
  std::set<std::string> doors;
  static const std::regex clone_of(R"( \[clone [^\]]*\])");  // a part the compiler split off
  for (const auto& symbol : defined) {
    if (symbol.starts_with("fin_core::file_io::calls::") &&
        symbol.find("(anonymous namespace)") == std::string::npos)
      doors.insert(std::regex_replace(symbol, clone_of, ""));
  }
  std::set<std::string> known;
  for (const auto& door : kDoors) known.insert(std::string(door.signature));
  EXPECT_EQ(doors, known) << "a call of the system in the layer is one of its doors, each safe by "
                             "what it asks for: add a new one to this list with why";
}

}  // namespace
