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
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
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

// The same in C++, as demangled names less their ABI tags: the standard library's file streams,
// folder iterators and calls that change a path, and the libraries' readers of a named file.
constexpr std::string_view kStreams[] = {"std::basic_ifstream<", "std::basic_ofstream<",
                                         "std::basic_fstream<"};
constexpr std::string_view kFilesystemCalls[] = {"copy",
                                                 "copy_file",
                                                 "copy_symlink",
                                                 "create_directory",
                                                 "create_directories",
                                                 "create_directory_symlink",
                                                 "create_hard_link",
                                                 "create_symlink",
                                                 "rename",
                                                 "remove",
                                                 "remove_all",
                                                 "resize_file",
                                                 "permissions"};
constexpr std::string_view kLibraryCalls[] = {"QPDF::processFile(",
                                              "QPDFWriter::QPDFWriter(QPDF&, char const*",
                                              "QPDFWriter::setOutputFilename(",
                                              "poppler::document::load_from_file(",
                                              "pugi::xml_document::load_file(",
                                              "pugi::xml_document::save_file("};

// A demangled name as written, less the library's ABI tags, so that one spelling reads both.
std::string plain(std::string name) {
  for (const std::string_view tag : {"[abi:cxx11]", "__cxx11::"}) {
    for (auto at = name.find(tag); at != std::string::npos; at = name.find(tag))
      name.erase(at, tag.size());
  }
  return name;
}

bool any_of(std::span<const std::string_view> texts, const auto& holds) {
  return std::ranges::any_of(texts, holds);
}

// Whether the symbol (demangled) opens, makes or changes a path; `syscall` is read on its own.
bool reaches_a_path(const std::string& symbol) {
  const std::string name = plain(symbol);
  const std::string_view text = name;
  if (any_of(kSystemCalls, [&](std::string_view call) { return text == call; })) return true;
  if (any_of(kStreams, [&](std::string_view s) { return text.find(s) != text.npos; })) return true;
  if (any_of(kLibraryCalls, [&](std::string_view call) { return text.starts_with(call); }))
    return true;
  // A file buffer's own opening of a path (std::filebuf::open, and the one beneath it).
  for (const std::string_view buffer : {"std::basic_filebuf<", "std::__basic_file<"}) {
    if (text.starts_with(buffer) && text.find(">::open(") != text.npos) return true;
  }
  constexpr std::string_view kFilesystem = "std::filesystem::";
  if (!text.starts_with(kFilesystem)) return false;
  const std::string_view rest = text.substr(kFilesystem.size());
  if (rest.starts_with("directory_iterator::") ||
      rest.starts_with("recursive_directory_iterator::"))
    return true;
  const std::string_view function = rest.substr(0, rest.find('('));
  if (function.size() == rest.size()) return false;
  if (any_of(kFilesystemCalls, [&](std::string_view call) { return function == call; }))
    return true;
  // Setting a file's time, not reading it.
  return function == "last_write_time" && rest.find("__file_clock") != rest.npos;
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

// Whether `text` is a number in hexadecimal digits, nothing else.
bool hex_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// An instruction line of a disassembly, "  <address>:\t<code>": its address and code.
std::optional<std::pair<std::string_view, std::string_view>> instruction_of(std::string_view line) {
  const auto start = line.find_first_not_of(' ');
  const auto colon = line.find(":\t");
  if (start == line.npos || colon == line.npos || !hex_digits(line.substr(start, colon - start)))
    return std::nullopt;
  return std::pair{line.substr(start, colon - start), line.substr(colon + 2)};
}

// The place a jump of an instruction line lands, "<address>" in "jne    20 <f()+0x20>".
std::optional<std::string> jump_target(std::string_view line) {
  const auto at = instruction_of(line);
  if (!at || !at->second.starts_with('j')) return std::nullopt;
  std::string_view code = at->second;
  code.remove_prefix(std::min(code.find(' '), code.size()));
  code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
  const auto end = code.find(" <");
  if (end == code.npos || !hex_digits(code.substr(0, end))) return std::nullopt;
  return std::string(code.substr(0, end));
}

// The first operand of an instruction of two, "$0xca" in "mov    $0xca,%edi".
std::string_view operand(std::string_view code) {
  code.remove_prefix(std::min(code.find(' '), code.size()));
  code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
  return code.substr(0, code.rfind(','));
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
    // "components/fin-ai/CMakeFiles/fin_ai.dir/src/llama.cpp.o": the target's folder goes.
    if (const auto at = source.find("CMakeFiles/"); at != std::string::npos) {
      const auto end = source.find(".dir/", at);
      if (end != std::string::npos) source.erase(at, end + 5 - at);
    }
    if (source.ends_with(".o")) source.resize(source.size() - 2);
    out.emplace(source, object);
  }
  return out;
}

// The names `nm` prints for the objects (demangled), by object: what each calls (`undefined`)
// or the functions it defines for others to call (inline ones left out).
std::map<fs::path, std::vector<std::string>> symbols(const std::vector<fs::path>& objects,
                                                     bool undefined) {
  std::string command = undefined ? "nm -A -C --undefined-only" : "nm -A -C --defined-only";
  for (const auto& object : objects) command += " " + quoted(object);
  std::map<fs::path, std::vector<std::string>> out;
  std::istringstream lines(output_of(command + " 2>/dev/null"));
  // "<object>:<value, or spaces> <type> <name>"
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(".o:");
    if (colon == std::string::npos) continue;
    std::string_view rest = std::string_view(line).substr(colon + 3);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (const auto space = rest.find(' ');
        space != rest.npos && space > 1 && hex_digits(rest.substr(0, space)))
      rest.remove_prefix(space + 1);
    if (rest.size() < 3 || rest[1] != ' ') continue;
    if (!undefined && rest[0] != 'T') continue;  // the object's own functions, not inline ones
    out[fs::path(line.substr(0, colon + 2))].emplace_back(rest.substr(2));
  }
  return out;
}

// The numbers of the system calls made through `syscall` in a disassembly (objdump -dr), in
// order; -1 for one whose number the code does not say. x86-64: the number is the first
// argument, the last value put in %edi or %rdi before the call, on the way that reaches it: no
// other call, no place a jump of its section lands and no function's start between the two.
std::vector<long> syscall_numbers(const std::string& disassembly) {
  constexpr std::string_view kSection = "Disassembly of section ";
  std::vector<std::string> lines;
  std::set<std::string> landings;  // "<section> <address>"
  {
    std::istringstream in(disassembly);
    std::string in_section;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(kSection)) in_section = line.substr(kSection.size());
      if (const auto target = jump_target(line)) landings.insert(in_section + " " + *target);
      lines.push_back(std::move(line));
    }
  }
  std::vector<long> out;
  long edi = -1;  // unknown
  std::string in_section;
  bool left = false;  // the last instruction called or jumped away
  for (const auto& line : lines) {
    const std::string_view text = line;
    if (text.starts_with(kSection)) {
      in_section = line.substr(kSection.size());
      edi = -1;
      left = false;
    } else if (text.find(": R_X86_64_") != text.npos && text.front() == '\t') {
      if (text.ends_with("syscall-0x4") && text.find("R_X86_64_PLT32") != text.npos)
        out.push_back(edi);
      if (left) edi = -1;
    } else if (!text.empty() && text.front() != ' ' && text.ends_with(">:")) {
      edi = -1;  // a function's start
      left = false;
    } else if (const auto at = instruction_of(text)) {
      // Reached after a call of this object's own code, or from a jump: what %edi holds is
      // unknown.
      if (left || landings.contains(in_section + " " + std::string(at->first))) edi = -1;
      const std::string_view code = at->second;
      left = code.starts_with("call") || code.starts_with("jmp");
      if (left) continue;
      const bool to_edi = code.ends_with(",%edi") || code.ends_with(",%rdi");
      if (!to_edi) continue;
      const std::string_view source = operand(code);
      if (code.starts_with("mov") && source.starts_with("$0x") &&
          hex_digits(source.substr(3, source.size() - 3)))
        edi = static_cast<long>(std::stoull(std::string(source.substr(3)), nullptr, 16));
      else if (code.starts_with("xor") && (source == "%edi" || source == "%rdi"))
        edi = 0;
      else
        edi = -1;
    }
  }
  return out;
}

// Where an object calls `syscall`: the function around each call, as objdump's options that
// disassemble it alone ("-j <section> --start-address=<a> --stop-address=<b>"), or its whole
// section where no function is named there. Reading only these keeps the test quick on the
// sanitizer build's large objects.
std::vector<std::string> syscall_sites(const fs::path& object) {
  struct Function {
    std::uint64_t start = 0, end = 0;
  };
  std::map<std::string, std::vector<Function>> functions;  // by section
  {
    // "<value> <seven flags> <section>\t<size> <name>"
    std::istringstream table(output_of("objdump -t " + quoted(object) + " 2>/dev/null"));
    for (std::string line; std::getline(table, line);) {
      const auto tab = line.find('\t');
      if (line.size() < 26 || tab == std::string::npos || line[23] != 'F' ||
          !hex_digits(std::string_view(line).substr(0, 16)))
        continue;
      const std::uint64_t start = std::stoull(line.substr(0, 16), nullptr, 16);
      const std::uint64_t size = std::stoull(line.substr(tab + 1, 16), nullptr, 16);
      functions[line.substr(25, tab - 25)].push_back({start, start + size});
    }
  }
  std::set<std::string> sites;
  constexpr std::string_view kRecords = "RELOCATION RECORDS FOR [";
  std::istringstream relocations(output_of("objdump -r " + quoted(object) + " 2>/dev/null"));
  std::string section;
  for (std::string line; std::getline(relocations, line);) {
    if (line.starts_with(kRecords)) {
      section = line.substr(kRecords.size(), line.size() - kRecords.size() - 2);
      continue;
    }
    const auto space = line.find(' ');
    if (space == std::string::npos || !hex_digits(std::string_view(line).substr(0, space)) ||
        line.find(" syscall-") == std::string::npos)
      continue;
    const std::uint64_t at = std::stoull(line.substr(0, space), nullptr, 16);
    std::string site = "-j " + quoted(fs::path(section));
    for (const auto& f : functions[section]) {
      if (f.start <= at && at < f.end) {
        site += " --start-address=" + std::to_string(f.start) +
                " --stop-address=" + std::to_string(f.end);
        break;
      }
    }
    sites.insert(site);
  }
  return {sites.begin(), sites.end()};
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
        std::string code;
        for (const auto& site : syscall_sites(object))
          code += output_of("objdump -dr --no-show-raw-insn " + site + " " + quoted(object) +
                            " 2>/dev/null");
        const auto numbers = syscall_numbers(code);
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
  for (const auto& symbol : defined) {
    if (symbol.starts_with("fin_core::file_io::calls::")) doors.insert(symbol);
  }
  std::set<std::string> known;
  for (const auto& door : kDoors) known.insert(std::string(door.signature));
  EXPECT_EQ(doors, known) << "a call of the system in the layer is one of its doors, each safe by "
                             "what it asks for: add a new one to this list with why";
}

}  // namespace
