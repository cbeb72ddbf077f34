// minisign.cpp: the minisign key and signature formats over libsodium's Ed25519 and BLAKE2b.
#include "fin_service/minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "fin_core/file_io.hpp"
#include "fin_core/result.hpp"
#include "sodium_init.hpp"

namespace fin_service::minisign {

namespace {

constexpr std::string_view untrusted_label = "untrusted comment:";
// The trailing space belongs to the label: `read_signature` cuts off this whole length, so the
// stored comment starts after it.
constexpr std::string_view trusted_label = "trusted comment: ";

// Decodes only when the whole text is Base64. The buffer has room for three bytes per four
// characters and a few spare: 56 characters get 45 bytes, and a 42-byte key uses 42 of them. As
// `end` is passed, libsodium may stop early and still succeed, so the end position is compared as
// well.
std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The views point into `text`, which must outlive them. Blank lines in the middle are kept because
// callers pick lines by index, while a final newline adds no extra line: "a\r\nb\n" gives "a" and
// "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// The file's own text: as given, or decoded from Base64.
std::optional<std::string> file_text(std::string_view text) {
  text = trim(text);
  if (text.substr(0, untrusted_label.size()) == untrusted_label) return std::string(text);
  // The decoded text must start with the label too. A bare key line decodes to raw key bytes,
  // gives none here, and is then handled by `read_public_key`.
  const auto decoded = base64(text);
  if (!decoded) return std::nullopt;
  std::string out(decoded->begin(), decoded->end());
  if (out.substr(0, untrusted_label.size()) != untrusted_label) return std::nullopt;
  return out;
}

// The array's size sets how much is read, so callers check the length of the source first.
template <std::size_t N>
void copy_to(std::array<unsigned char, N>& to, const unsigned char* from) {
  std::memcpy(to.data(), from, N);
}

// The file's bytes, mapped, for the legacy form that signs them directly.
class Mapped {
 public:
  // Ends in one of three states: failed with `error_` set, ok and empty, or ok and mapped. Callers
  // test `ok()` before using the bytes.
  explicit Mapped(const std::filesystem::path& file) {
    auto opened = fin_core::file_io::open_for_reading(file);
    if (!opened) {
      error_ = std::move(opened.error());
      return;
    }
    fd_ = std::move(*opened);
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) {
      fail();
      return;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is accepted without a mapping and `data_`
    // stays null.
    if (size_ == 0) {
      ok_ = true;
      return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
    if (p == MAP_FAILED) {
      fail();
      return;
    }
    data_ = static_cast<const unsigned char*>(p);
    ok_ = true;
  }
  // A copy would unmap the same range a second time.
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  ~Mapped() {
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // Gives a valid pointer even for an empty file; with size 0 nothing is read through it.
  const unsigned char* data() const { return data_ != nullptr ? data_ : &empty_; }
  std::size_t size() const { return size_; }

 private:
  fin_core::file_io::Fd fd_;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
  std::string error_;
  // Reads `errno`, so it must be called straight after the failed system call, before another call
  // can change it.
  void fail() { error_ = fin_core::file_io::errno_text(errno); }
  static constexpr unsigned char empty_ = 0;
};

// Hashes the file piece by piece, so a large package needn't be held in memory. The result is the
// unkeyed 64-byte digest that a prehashed signature signs.
tl::expected<std::array<unsigned char, 64>, std::string> blake2b_file(
    const std::filesystem::path& file) {
  auto opened = fin_core::file_io::open_for_reading(file);
  if (!opened) return tl::unexpected(std::move(opened.error()));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 64);
  MARLOW_TRY(fin_core::file_io::each_piece(*opened, [&](std::string_view piece) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                              static_cast<unsigned long long>(piece.size()));
    return fin_core::file_io::Io<void>{};
  }));
  std::array<unsigned char, 64> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

// Accepts a key file, the Base64 of a whole key file, or the key line alone. In a file the key is
// the second line, after the untrusted comment.
tl::expected<PublicKey, std::string> read_public_key(std::string_view text) {
  const std::string_view bad = "the update key is not a minisign public key";
  std::optional<std::vector<unsigned char>> raw;
  if (const auto file = file_text(text)) {
    const auto l = lines(*file);
    if (l.size() < 2) return tl::unexpected(std::string(bad));
    raw = base64(trim(l[1]));
  } else {
    raw = base64(trim(text));  // the key line alone
  }
  // The 42 bytes are the two letters "Ed", 8 of key id and 32 of key, hence the offsets 2 and 10
  // below. The size is tested before the bytes are indexed.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return tl::unexpected(std::string(bad));
  PublicKey key;
  copy_to(key.key_id, raw->data() + 2);
  copy_to(key.key, raw->data() + 10);
  return key;
}

// Expects four lines: untrusted comment, signature, trusted comment, global signature. The
// signature line holds 74 bytes: 2 of algorithm, 8 of key id and 64 of signature.
tl::expected<Signature, std::string> read_signature(std::string_view text) {
  const std::string_view bad = "the signature is not a minisign signature";
  const auto file = file_text(text);
  if (!file) return tl::unexpected(std::string(bad));
  const auto l = lines(*file);
  if (l.size() < 4 || l[2].substr(0, trusted_label.size()) != trusted_label)
    return tl::unexpected(std::string(bad));
  const auto sig = base64(trim(l[1]));
  const auto global = base64(trim(l[3]));
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return tl::unexpected(std::string(bad));
  Signature s;
  if ((*sig)[0] != 'E') return tl::unexpected(std::string(bad));
  // "ED" signs the BLAKE2b digest of the file and "Ed" the file's bytes themselves; `verify_file`
  // chooses its input by this flag.
  if ((*sig)[1] == 'D')
    s.prehashed = true;
  else if ((*sig)[1] != 'd')
    return tl::unexpected(std::string("the signature uses an algorithm Marlow doesn't know"));
  copy_to(s.key_id, sig->data() + 2);
  copy_to(s.signature, sig->data() + 10);
  // Kept untrimmed, because the global signature covers these bytes and a dropped space would make
  // it fail.
  s.trusted_comment = std::string(l[2].substr(trusted_label.size()));
  copy_to(s.global_signature, global->data());
  return s;
}

// Succeeds only when both the file's signature and the global signature hold under `key`.
// libsodium must be ready before either check.
tl::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                            const std::filesystem::path& file) {
  if (!sodium_ready()) return tl::unexpected(std::string("the signature check could not start"));
  // Comparing ids gives a clearer message for a wrong key; the proof comes from the signature
  // checks below.
  if (key.key_id != signature.key_id)
    return tl::unexpected(std::string("the package was signed with another key"));
  int rc = -1;
  if (signature.prehashed) {
    const auto digest = blake2b_file(file);
    if (!digest) return tl::unexpected("the package could not be read: " + digest.error());
    rc = crypto_sign_verify_detached(signature.signature.data(), digest->data(), digest->size(),
                                     key.key.data());
  } else {
    // The signature check needs the message as one continuous buffer, so this form maps the file
    // instead of reading it in pieces.
    const Mapped bytes(file);
    if (!bytes.ok()) return tl::unexpected("the package could not be read: " + bytes.error());
    rc = crypto_sign_verify_detached(signature.signature.data(), bytes.data(), bytes.size(),
                                     key.key.data());
  }
  if (rc != 0) return tl::unexpected(std::string("the package does not match its signature"));
  // The global signature covers the 64 signature bytes followed by the trusted comment, in that
  // order. It ties the comment to this signature, which the first check doesn't look at.
  std::vector<unsigned char> covered(signature.signature.begin(), signature.signature.end());
  covered.insert(covered.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), covered.data(), covered.size(),
                                  key.key.data()) != 0)
    return tl::unexpected(std::string("the signature's trusted comment does not match it"));
  return {};
}

}  // namespace fin_service::minisign
