// fin_plaid/link.hpp: the pure pieces of linking a bank through the proxy's link page: the state
// that ties a return to its start, the page's address, percent-encoding, and the reading of the
// "marlow://plaid?" return link.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fin_core/json.hpp"

namespace fin_plaid::link {

// What a valid return link carries.
struct LinkReturn {
  std::string public_token;  // never empty
  std::string institution;   // "Bank" when the page gave none
  bool operator==(const LinkReturn&) const = default;
};

// {"publicToken":…,"institution":…}, in that order: the payload of the "plaid-link" event.
fin_core::json::OrderedJson to_json(const LinkReturn& r);

// 32 lower-case hexadecimal digits: 16 bytes of the system's random source.
std::string new_state();

// "{base}/link?token={token}&state={state}", trailing slashes dropped from the base and the two
// values encoded.
std::string page_url(std::string_view base, std::string_view token, std::string_view state);

// Every byte but A-Z, a-z, 0-9 and "-._~" as "%" and two upper-case hexadecimal digits.
std::string encode(std::string_view value);
// "%XX" (either case) to its byte, "+" to a space, anything else as it is; invalid UTF-8 in the
// result becomes U+FFFD. Never fails.
std::string decode(std::string_view value);

// The first of `urls` that is a return link for `expected_state`; none when the state is empty
// or no link passes.
std::optional<LinkReturn> parse_return(std::span<const std::string> urls,
                                       std::string_view expected_state);

}  // namespace fin_plaid::link
