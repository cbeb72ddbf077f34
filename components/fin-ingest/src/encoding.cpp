// encoding.cpp: byte-order marks, UTF-16 and Windows-1252 to UTF-8.
#include "fin_ingest/encoding.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace fin_ingest {

namespace {

// Stands in for input that has no character: unpaired surrogates, an odd last byte of UTF-16 and
// the undefined Windows-1252 bytes.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// U8_APPEND reports an error for a surrogate or a value above 0x10FFFF. The length then goes back
// to 0, so the replacement character is written from the start of the buffer.
void append_utf8(std::string& out, char32_t c) {
  uint8_t buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  if (error) {
    len = 0;
    U8_APPEND_UNSAFE(buf, len, kReplacement);
  }
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

char32_t cp1252(uint8_t b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char16_t c = kCp1252High[b - 0x80];
  return c == 0 ? kReplacement : c;
}

std::string from_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  // One and a half times the input is enough for whole units: two bytes of UTF-16 become at most
  // three of UTF-8, and a four-byte surrogate pair becomes four.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    return big_endian ? static_cast<char16_t>(a << 8 | b) : static_cast<char16_t>(b << 8 | a);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char16_t u = unit(i);
    i += 2;
    // Both halves must be there to make one character: D83D DE00 gives U+1F600. After a lone lead
    // only that unit is replaced, and the next one is read afresh, so an ordinary character behind
    // it is kept.
    if (U16_IS_LEAD(u) && i + 1 < bytes.size() && U16_IS_TRAIL(unit(i))) {
      append_utf8(out, U16_GET_SUPPLEMENTARY(u, unit(i)));
      i += 2;
    } else if (U16_IS_SURROGATE(u)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  // An odd byte count leaves half a unit, which shows as one replacement character instead of
  // vanishing.
  if (i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int64_t>(s.size());
  int64_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// Valid UTF-8 sequences are kept; every byte outside one is read as Windows-1252.
std::string from_mixed(std::string_view s) {
  std::string out;
  // Only an estimate, since a single stray byte can become three (0x80 is the euro sign); the
  // string grows when needed.
  out.reserve(s.size() + s.size() / 2);
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int64_t>(s.size());
  int64_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    const int64_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c >= 0) {
      out.append(s.data() + start, static_cast<std::size_t>(i - start));
    } else {
      // U8_NEXT may have moved past several bytes of a broken sequence, so reading resumes one
      // byte after its start. E2 82 41 thus gives U+00E2, U+201A and "A", with no byte dropped.
      append_utf8(out, cp1252(p[start]));
      i = start + 1;
    }
  }
  return out;
}

}  // namespace

// The result views the caller's bytes, without a UTF-8 mark, and is valid only as long as they
// are. Empty input counts as valid UTF-8.
std::optional<std::string_view> utf8_as_is(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF"))
    bytes.remove_prefix(3);
  else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return std::nullopt;
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

std::string decode_text(std::string_view bytes) {
  if (const auto as_is = utf8_as_is(bytes)) return std::string(*as_is);
  if (bytes.starts_with("\xFF\xFE")) return from_utf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return from_utf16(bytes.substr(2), true);
  // Reached with a mark when the bytes after it are not all valid UTF-8; utf8_as_is shortened only
  // its own copy of the view.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return from_mixed(bytes);
}

Decoded::Decoded(std::string_view bytes) {
  if (const auto as_is = utf8_as_is(bytes)) {
    text = *as_is;
  } else {
    // The decoding is stored in owned_ before text is set from it.
    owned_ = decode_text(bytes);
    text = owned_;
  }
}

}  // namespace fin_ingest
