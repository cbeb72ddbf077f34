// fin_ingest/encoding.hpp: turning a statement file's bytes into UTF-8 text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fin_ingest {

// Decodes the text encodings banks export:
// - UTF-8, with its byte-order mark dropped;
// - UTF-16 little or big endian, recognised by its byte-order mark (dropped); an unpaired
//   surrogate or a lone last byte becomes U+FFFD;
// - anything else as UTF-8 where it is valid UTF-8, each other byte as Windows-1252 (the five
//   bytes that code page leaves undefined become U+FFFD).
// Valid UTF-8 without a byte-order mark comes back unchanged, so decoding twice is harmless.
// The result is at most three times the size of the input.
std::string decode_text(std::string_view bytes);

// The decoded text of `bytes`, copied only where decoding changes them: valid UTF-8 (its
// byte-order mark left out) is read in place. REQUIRES: the bytes outlive it.
class Decoded {
 public:
  explicit Decoded(std::string_view bytes);
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  std::string_view text;

 private:
  std::string owned_;
};

}  // namespace fin_ingest
