// fin_plaid/proxy.hpp: the conversation with the maker's bank proxy: the request bodies of its
// five paths, the replies they read into, and how a reply becomes a result or a `PlaidError`.
// Keeps no state; the requests go through the caller's `BankTransport`.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_core/ports/bank_transport.hpp"
#include "fin_plaid/plaid_error.hpp"
#include "fin_plaid/sync.hpp"

namespace fin_plaid::proxy {

// A sorted map: the bodies' keys come out in ascending byte order.
using Json = fin_core::json::Json;

inline constexpr std::string_view kLinkTokenPath = "/link/token";
inline constexpr std::string_view kExchangePath = "/link/exchange";
inline constexpr std::string_view kSyncPath = "/transactions/sync";
inline constexpr std::string_view kInstitutionPath = "/institution";
inline constexpr std::string_view kRemovePath = "/item/remove";

// Every value as the caller gives it: nothing is trimmed or checked.
Json link_token_body(std::string_view client_user_id);
Json relink_token_body(std::string_view client_user_id, std::string_view access_token);
Json exchange_body(std::string_view public_token);
// The cursor key only for a cursor that is given and not empty.
Json sync_body(std::string_view access_token, const std::optional<std::string>& cursor);
Json institution_body(std::string_view access_token);
inline Json remove_body(std::string_view access_token) {
  return institution_body(access_token);
}

struct LinkToken {
  std::string link_token;
  bool operator==(const LinkToken&) const = default;
};

struct Exchanged {
  std::string access_token;  // a secret: only the secret store keeps it
  std::string item_id;
  bool operator==(const Exchanged&) const = default;
};

struct Institution {
  std::optional<std::string> name;
  std::optional<std::string> logo;  // Base64 of a PNG image
  std::optional<std::string> primary_color;
  bool operator==(const Institution&) const = default;
};

// Reads the body of a status-200 reply as one of `LinkToken`, `Exchanged`, `Institution` or
// `SyncPage`. Unknown keys are ignored; anything else amiss, a repeated key anywhere included,
// is `Unexpected` with the fault and its line and column.
template <class T>
[[nodiscard]] tl::expected<T, PlaidError> parse_ok(std::string_view body);

template <>
tl::expected<LinkToken, PlaidError> parse_ok(std::string_view body);
template <>
tl::expected<Exchanged, PlaidError> parse_ok(std::string_view body);
template <>
tl::expected<Institution, PlaidError> parse_ok(std::string_view body);
template <>
tl::expected<SyncPage, PlaidError> parse_ok(std::string_view body);

// Reads any other reply, always as an error: by its top-level "error_code" and "error_message"
// (or "error"); a body that is no JSON is `Unexpected` with its first 120 characters.
PlaidError parse_error(std::string_view body);

// Posts `body` to `path`: the body of a status-200 reply, or the error the request ends in.
[[nodiscard]] tl::expected<std::string, PlaidError> post(fin_core::ports::BankTransport& transport,
                                                         std::string_view path, const Json& body);

// One request whose status-200 reply reads as `T`.
template <class T>
[[nodiscard]] tl::expected<T, PlaidError> call(fin_core::ports::BankTransport& transport,
                                               std::string_view path, const Json& body) {
  return post(transport, path, body).and_then([](const std::string& ok) {
    return parse_ok<T>(ok);
  });
}

// The feed of one item, reached through the proxy with the item's access token.
class Service final : public PlaidApi {
 public:
  Service(fin_core::ports::BankTransport& transport, std::string access_token)
      : transport_(transport), access_token_(std::move(access_token)) {}

  tl::expected<SyncPage, PlaidError> sync(const std::optional<std::string>& cursor) override;

 private:
  fin_core::ports::BankTransport& transport_;
  std::string access_token_;
};

}  // namespace fin_plaid::proxy
