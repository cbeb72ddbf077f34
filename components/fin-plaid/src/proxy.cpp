// proxy.cpp: the request bodies, the error replies, and one request through the transport.
#include "fin_plaid/proxy.hpp"

#include "fin_core/text.hpp"

namespace fin_plaid::proxy {

namespace {

// Bounds how much of an unreadable reply ends up in an error message; counted in characters, so
// the bytes may be more.
constexpr std::size_t kShownChars = 120;

// The first `count` characters of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  // A byte offset that next_char moves past one whole character at a time, so the cut does not
  // split a multi-byte one.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    fin_core::text::next_char(text, pos);
  }
  return text.substr(0, pos);
}

// The result points into `v` and is good only while `v` lives. Null covers a value that is no
// object, a missing key and a value that is not a string, so callers need no checks of their own.
const std::string* top_text(const Json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

Json link_token_body(std::string_view client_user_id) {
  return Json{{"client_user_id", client_user_id}};
}

Json relink_token_body(std::string_view client_user_id, std::string_view access_token) {
  return Json{{"access_token", access_token}, {"client_user_id", client_user_id}};
}

Json exchange_body(std::string_view public_token) {
  return Json{{"public_token", public_token}};
}

Json sync_body(std::string_view access_token, const std::optional<std::string>& cursor) {
  Json body{{"access_token", access_token}};
  // An empty cursor is left out just as a missing one is: both ask for the feed from its start.
  if (cursor && !cursor->empty()) body["cursor"] = *cursor;
  return body;
}

Json institution_body(std::string_view access_token) {
  return Json{{"access_token", access_token}};
}

PlaidError parse_error(std::string_view body) {
  // Any JSON value will do here, so the reader is the lenient one.
  const Json v = Json::parse(body, nullptr, false);
  if (v.is_discarded()) return PlaidError::unexpected(std::string(first_chars(body, kShownChars)));
  const std::string* code = top_text(v, "error_code");
  const std::string* message = top_text(v, "error_message");
  // "error" is a fallback for replies without a textual "error_message": {"error":"down"} becomes
  // code UNKNOWN with message "down".
  if (message == nullptr) message = top_text(v, "error");
  return PlaidError::from_code(code != nullptr ? std::string_view(*code) : "UNKNOWN",
                               message != nullptr ? std::string_view(*message) : "no details");
}

tl::expected<std::string, PlaidError> post(fin_core::ports::BankTransport& transport,
                                           std::string_view path, const Json& body) {
  auto reply = transport.post(path, body);
  if (!reply) return tl::unexpected(PlaidError::unreachable(std::move(reply.error())));
  // Any status but 200, other 2xx codes included, is read as an error reply.
  if (reply->status != 200) return tl::unexpected(parse_error(reply->body));
  return std::move(reply->body);
}

tl::expected<SyncPage, PlaidError> Service::sync(const std::optional<std::string>& cursor) {
  return call<SyncPage>(transport_, kSyncPath, sync_body(access_token_, cursor));
}

}  // namespace fin_plaid::proxy
