// gguf.cpp: just enough of the GGUF header to find the model's training context length. Every
// count and length is bounded, so a damaged or hostile file fails quickly instead of making the
// reader allocate or skip without end.
#include <stdio.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "fin_ai/llama.hpp"
#include "fin_core/file_io.hpp"

namespace fin_ai::llama {

namespace {

// Walks the metadata pairs at the start of a model file and returns the number stored under its
// architecture's context_length key. Reader moves strictly forward and its first failure sticks:
// later reads yield zeros or empty strings without touching the stream, so a caller can read
// several fields and test good() once. The architecture and the lengths may come in either order,
// so lengths are gathered until one matches.
constexpr std::uint64_t max_header_bytes = 256ULL << 20;  // vocabularies take a few MB
constexpr std::uint64_t max_kv = 1 << 20;
constexpr std::uint64_t max_key = 1 << 16;
constexpr std::uint64_t max_string = 64ULL << 20;

// The file stores these numbers and the enumerators count up from U8, so inserting or reordering
// one changes the meaning of those after it; String must stay 8 and Array 9.
enum Type : std::uint32_t {
  U8 = 0,
  I8,
  U16,
  I16,
  U32,
  I32,
  F32,
  Bool,
  String,
  Array,
  U64,
  I64,
  F64
};

std::uint64_t scalar_size(std::uint32_t t) {
  switch (t) {
    case U8:
    case I8:
    case Bool:
      return 1;
    case U16:
    case I16:
      return 2;
    case U32:
    case I32:
    case F32:
      return 4;
    case U64:
    case I64:
    case F64:
      return 8;
    default:
      return 0;
  }
}

class Reader {
 public:
  explicit Reader(const std::filesystem::path& p) {
    auto fd = fin_core::file_io::open_for_reading(p);
    if (fd) in_.reset(::fdopen(fd->get(), "rb"));
    if (in_)
      fd->release();  // the stream owns it now
    else
      ok_ = false;
  }
  bool good() const { return ok_; }

  // Copies raw bytes in the machine's own byte order. After a short read the value may be partly
  // filled, so it counts only while good() holds.
  template <typename T>
  T num() {
    T v{};
    take(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  }
  std::string str(std::uint64_t limit) {
    const auto n = num<std::uint64_t>();
    if (n > limit) {
      ok_ = false;
      return {};
    }
    std::string s(static_cast<std::size_t>(n), '\0');
    take(s.data(), s.size());
    return s;
  }
  void skip(std::uint64_t n) {
    // used_ never exceeds the budget, so this subtraction cannot wrap, while used_ + n could for a
    // huge n.
    if (!ok_ || n > max_header_bytes - used_) {
      ok_ = false;
      return;
    }
    used_ += n;
    // Seeking past the end of a file succeeds, so a truncated file shows up only at the next read.
    ok_ = n <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
          ::fseeko(in_.get(), static_cast<off_t>(n), SEEK_CUR) == 0;
  }
  // Skips one value of type `t`; arrays of arrays are refused past one level.
  void skip_value(std::uint32_t t, int depth = 0) {
    if (t == String) {
      skip(num<std::uint64_t>());
    } else if (t == Array) {
      const auto elem = num<std::uint32_t>();
      const auto count = num<std::uint64_t>();
      // The outermost array has depth 0 and an array inside it depth 1; a third level arrives with
      // depth 2 and is refused, which bounds the recursion.
      if (!ok_ || depth > 1 || count > max_header_bytes) {
        ok_ = false;
        return;
      }
      if (const auto size = scalar_size(elem); size > 0) {
        if (count > max_header_bytes / size) {
          ok_ = false;
          return;
        }
        skip(count * size);
      } else {
        // Strings and nested arrays carry their own lengths and must be walked. Each uses at least
        // 8 bytes of the budget, so a huge count ends early.
        for (std::uint64_t i = 0; i < count && ok_; ++i) skip_value(elem, depth + 1);
      }
    } else if (const auto size = scalar_size(t); size > 0) {
      skip(size);
    } else {
      ok_ = false;
    }
  }
  // Consumes the value whatever its type, which leaves the stream at the next key. An empty result
  // means a negative number or a type not listed here; read failures are reported by good().
  std::optional<std::uint64_t> integer(std::uint32_t t) {
    switch (t) {
      case U8:
        return num<std::uint8_t>();
      case U16:
        return num<std::uint16_t>();
      case U32:
        return num<std::uint32_t>();
      case U64:
        return num<std::uint64_t>();
      case I32: {
        const auto v = num<std::int32_t>();
        return v < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(v));
      }
      case I64: {
        const auto v = num<std::int64_t>();
        return v < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(v));
      }
      default:
        skip_value(t);
        return std::nullopt;
    }
  }

 private:
  void take(char* to, std::size_t n) {
    if (!ok_ || n > max_header_bytes - used_) {
      ok_ = false;
      return;
    }
    used_ += n;
    ok_ = std::fread(to, 1, n, in_.get()) == n;
  }
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> in_;
  bool ok_ = true;
  std::uint64_t used_ = 0;
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

tl::expected<std::uint64_t, std::string> gguf_context_length(const std::filesystem::path& model) {
  const std::string damaged = "the model file's header is damaged";
  Reader r(model);
  char magic[4] = {};
  for (char& c : magic) c = static_cast<char>(r.num<std::uint8_t>());
  if (!r.good() || std::string_view(magic, 4) != "GGUF")
    return tl::unexpected(std::string("the model file is not a GGUF file"));
  const auto version = r.num<std::uint32_t>();
  r.num<std::uint64_t>();  // tensor count
  const auto kv_count = r.num<std::uint64_t>();
  if (!r.good() || version < 2 || kv_count > max_kv) return tl::unexpected(damaged);
  std::string architecture;
  std::map<std::string, std::uint64_t> lengths;
  for (std::uint64_t i = 0; i < kv_count; ++i) {
    const std::string key = r.str(max_key);
    const auto type = r.num<std::uint32_t>();
    if (!r.good()) return tl::unexpected(damaged);
    if (key == "general.architecture" && type == String) {
      architecture = r.str(max_string);
    } else if (ends_with(key, ".context_length")) {
      if (const auto v = r.integer(type)) lengths[key] = *v;
    } else {
      r.skip_value(type);
    }
    if (!r.good()) return tl::unexpected(damaged);
    // Checking after each pair ends the search once both are known, for example "llama" and
    // "llama.context_length", without walking the pairs that follow.
    if (!architecture.empty()) {
      if (const auto it = lengths.find(architecture + ".context_length"); it != lengths.end())
        return it->second;
    }
  }
  // With no match, a single length is unambiguous and is used; two or more are not guessed
  // between.
  if (lengths.size() == 1) return lengths.begin()->second;
  return tl::unexpected(std::string("the model file names no context length"));
}

// Clamping comes before the narrowing cast, so no value is truncated: 131072 gives 8192, 4096
// stays, and 0 gives 512.
std::uint32_t window_for(std::uint64_t trained_context) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(trained_context, 512, 8192));
}

}  // namespace fin_ai::llama
