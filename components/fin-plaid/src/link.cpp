// link.cpp: the link page address, percent-encoding and the return link.
#include "fin_plaid/link.hpp"

#include <fmt/format.h>

#include "bytes.hpp"
#include "fin_core/text.hpp"

namespace fin_plaid::link {

namespace {

constexpr std::string_view kReturnPrefix = "marlow://plaid?";
constexpr std::string_view kNoInstitution = "Bank";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

fin_core::json::OrderedJson to_json(const LinkReturn& r) {
  fin_core::json::OrderedJson out;
  out["publicToken"] = r.public_token;
  out["institution"] = r.institution;
  return out;
}

// 16 random bytes, so 32 hexadecimal digits. The value sent out through page_url has to be kept,
// because parse_return compares the returning link with it.
std::string new_state() {
  return bytes::random_hex(16);
}

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "é" becomes
// "%C3%A9". A space becomes "%20", not "+".
std::string encode(std::string_view value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    // char may be signed. Without the cast, a byte above 0x7F could be negative, and c >> 4 would
    // index before the start of kDigits.
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
  return out;
}

// "%41+b" gives "A b". An escape with wrong digits, such as "%zz", is kept as it stands and is not
// an error.
std::string decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Both digits must lie inside the text, so "a%4" keeps its last two characters unchanged.
    // After a good escape, i moves on by 2 here and by 1 in the loop.
    if (c == '%' && i + 2 < value.size()) {
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(c == '+' ? ' ' : c);
  }
  // The UTF-8 step waits until all bytes are joined, since one character can be spread over
  // several escapes.
  return fin_core::text::valid_utf8(out);
}

std::string page_url(std::string_view base, std::string_view token, std::string_view state) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return fmt::format("{}/link?token={}&state={}", base, encode(token), encode(state));
}

// Returns the first link that has the right prefix, the expected state and a public token that is
// not empty. Links that fail a test are passed over, so an unrelated one earlier in the list does
// no harm. If a key is repeated in a link, its last value counts.
std::optional<LinkReturn> parse_return(std::span<const std::string> urls,
                                       std::string_view expected_state) {
  // Without this test, a link carrying a bare "state=" would match an empty expected state.
  if (expected_state.empty()) return std::nullopt;
  for (const std::string& url : urls) {
    if (!std::string_view(url).starts_with(kReturnPrefix)) continue;
    std::string_view query = std::string_view(url).substr(kReturnPrefix.size());
    std::optional<std::string> token, institution, state;
    while (true) {
      const auto amp = query.find('&');
      // For the last piece amp is npos, and substr then takes all that is left; the loop ends
      // further down on the same value.
      const std::string_view piece = query.substr(0, amp);
      const auto eq = piece.find('=');
      const std::string_view key = piece.substr(0, eq);
      const std::string_view raw = eq == std::string_view::npos ? "" : piece.substr(eq + 1);
      if (key == "public_token") {
        token = decode(raw);
      } else if (key == "institution") {
        institution = decode(raw);
      } else if (key == "state") {
        state = decode(raw);
      }
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
    if (!state || *state != expected_state) continue;
    if (!token || token->empty()) continue;
    LinkReturn out;
    out.public_token = std::move(*token);
    // A missing or blank institution is replaced by kNoInstitution; the link is still accepted.
    const bool named = institution && !fin_core::text::trim_view(*institution).empty();
    out.institution = named ? std::move(*institution) : std::string(kNoInstitution);
    return out;
  }
  return std::nullopt;
}

}  // namespace fin_plaid::link
