// feedback.cpp: the feedback form's checks, its body, the address rule and the sending step.
#include "fin_service/feedback.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_service/signing.hpp"

namespace fin_service::feedback {

using nlohmann::json;

// Each field is read as a result around an optional: the outer layer says whether reading worked,
// the inner one whether there is a value. The first failure is returned, tested in the order
// rating, message, category, email, anonymous. The form's own rules, such as 1 to 5 stars, are
// left to `body`.
tl::expected<FeedbackInput, std::string> FeedbackInput::from_json(const json& value) {
  const auto record =
      fin_core::json::Record::from(value, {"rating", "message", "category", "email", "anonymous"});
  if (!record) return tl::unexpected(record.error());
  FeedbackInput in;
  const auto rating = record->opt_i64("rating");
  if (!rating) return tl::unexpected(rating.error());
  if (*rating) {
    // The bound is what `std::uint8_t` holds, so the cast below can't wrap: 256 would become 0. A
    // 9 passes here and is refused later by `body`, with a sentence meant for the user.
    if (**rating < 0 || **rating > 255)
      return tl::unexpected(
          fmt::format("invalid value for field `rating`: {}, expected 0 to 255", **rating));
    in.rating = static_cast<std::uint8_t>(**rating);
  }
  const auto message = record->opt_str("message");
  const auto category = record->opt_str("category");
  const auto email = record->opt_str("email");
  const auto anonymous = record->opt_bool("anonymous");
  for (const auto* failed : {&message, &category, &email})
    if (!*failed) return tl::unexpected(failed->error());
  if (!anonymous) return tl::unexpected(anonymous.error());
  // The arrow reaches the inner optional. A missing message becomes empty text, which `body`
  // treats as nothing written, while category and email stay optional.
  in.message = message->value_or("");
  in.category = *category;
  in.email = *email;
  in.anonymous = anonymous->value_or(false);
  return in;
}

namespace {

// A category outside this list is left out of the body without an error.
constexpr std::string_view categories[] = {"issue", "other", "praise", "feature"};

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// One part of a domain between dots: 1 to 63 ASCII letters, digits or hyphens, with no hyphen at
// either end. "a-b" passes; "-a" and the empty label don't.
bool label_ok(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
    return false;
  for (const char c : label)
    if (!ascii_letter(c) && !ascii_digit(c) && c != '-') return false;
  return true;
}

// Takes decoded code points, not bytes, so that the control range 0x7f to 0x9f isn't confused with
// the later bytes of a UTF-8 letter. Other non-ASCII letters, such as "é", are accepted.
bool local_char_ok(char32_t c) {
  if (fin_core::text::is_white_space(c) || c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  constexpr std::u32string_view refused = U"@\"<>()[],;:\\";
  return refused.find(c) == std::u32string_view::npos;
}

}  // namespace

// Splits at the first "@"; a second one lands in the domain, where `label_ok` refuses it. The
// limits of 254 and 64 count bytes. Nothing is trimmed here, so the caller passes trimmed text.
bool email_ok(std::string_view address) {
  const auto at = address.find('@');
  if (at == std::string_view::npos || address.size() > 254) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64) return false;
  for (const char32_t c : fin_core::text::decode(local))
    if (!local_char_ok(c)) return false;
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
    return false;
  std::vector<std::string_view> labels;
  // "mail.example.org" gives "mail", "example" and "org". The piece is stored before the exit
  // test, so the part after the last dot is kept too. Doubled or trailing dots leave empty labels,
  // which `label_ok` then refuses.
  for (std::string_view rest = domain;;) {
    const auto dot = rest.find('.');
    labels.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (labels.size() < 2) return false;
  for (const auto label : labels)
    if (!label_ok(label)) return false;
  const std::string_view tld = labels.back();
  if (tld.size() < 2) return false;
  for (const char c : tld)
    if (!ascii_letter(c)) return false;
  return true;
}

// Checks the form and returns the JSON text to sign and send, or the sentence to show for the
// first rule broken. Text is trimmed before it is judged.
tl::expected<std::string, std::string> body(std::optional<unsigned> rating,
                                            std::string_view message,
                                            const std::optional<std::string>& category,
                                            const std::optional<std::string>& email, bool anonymous,
                                            std::string_view app_version,
                                            std::string_view platform) {
  const std::string text = fin_core::text::trim(message);
  if (rating && (*rating < 1 || *rating > 5))
    return tl::unexpected(std::string("Choose from 1 to 5 stars."));
  // A rating alone is enough, but a message of blanks counts as empty and can't stand in for one.
  if (!rating && text.empty())
    return tl::unexpected(std::string("Give a star rating or write a few words."));
  // The limit counts characters rather than bytes, so 5,000 accented letters still fit.
  if (fin_core::text::char_count(text) > 5000)
    return tl::unexpected(std::string("Please keep it under 5,000 characters."));
  json b = json::object();
  b["app"] = "marlow";
  b["appVersion"] = std::string(app_version);
  b["platform"] = std::string(platform);
  if (rating) b["rating"] = *rating;
  if (!text.empty()) b["message"] = text;
  if (category &&
      std::find(std::begin(categories), std::end(categories), *category) != std::end(categories))
    b["category"] = *category;
  // Anonymous wins over an address: the email is neither sent nor checked, so a mistyped one can't
  // block the form.
  if (anonymous) {
    b["anonymous"] = true;
  } else if (email) {
    const std::string address = fin_core::text::trim(*email);
    // A blank address counts as none given.
    if (!address.empty()) {
      if (!email_ok(address))
        return tl::unexpected(
            std::string("That email address doesn\u2019t look right. Fix it, clear it, or tick "
                        "Send anonymously."));
      b["email"] = address;
    }
  }
  return fin_core::json::write(b);
}

tl::expected<std::string, std::string> body(const FeedbackInput& input,
                                            std::string_view app_version,
                                            std::string_view platform) {
  std::optional<unsigned> rating;
  if (input.rating) rating = *input.rating;
  return body(rating, input.message, input.category, input.email, input.anonymous, app_version,
              platform);
}

// An answer with any status counts as success here, so callers must read the status themselves. An
// error means that no key could be had, that the request couldn't be made, or that no usable
// answer came.
tl::expected<fin_core::ports::HttpResponse, PostFailure> signed_post(
    fin_core::ports::HttpClient& client, fin_core::ports::KeyStore& slot, std::string_view base,
    std::string_view path, const std::string& body, std::int64_t now) {
  using fin_core::ports::HttpError;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  // A build without the service's address has nowhere to send: no key is made for it.
  if (base.empty())
    return tl::unexpected(PostFailure{PostFailure::Why::NoAnswer, "no address for the service"});
  const auto key = install_key(slot);
  if (!key) return tl::unexpected(PostFailure{PostFailure::Why::Key, key.error()});
  // The signature covers these exact body bytes and this `now`. The headers and the request below
  // must use the same two values, or the signature won't match what is sent.
  const Signed s = sign(*key, now, body);
  fin_core::ports::HttpRequest post;
  post.method = fin_core::ports::HttpRequest::Method::Post;
  post.url = fmt::format("{}{}", base, path);
  post.headers = signed_headers(s, now);
  post.body = body;
  post.timeout = std::chrono::seconds(20);
  post.max_body = 64 * 1024;
  auto answer = client.send(post);
  if (answer) return std::move(*answer);
  // `Client` failures keep their own text for the user. The other kinds fall through to
  // `NoAnswer`, which `send_feedback` turns into one sentence about the connection.
  switch (answer.error().kind()) {
    case HttpError::Kind::BadAddress:
    case HttpError::Kind::Setup:
      return tl::unexpected(PostFailure{PostFailure::Why::Client, answer.error().text()});
    case HttpError::Kind::NoAnswer:
    case HttpError::Kind::TooLarge:
    case HttpError::Kind::Stopped:
      break;
  }
  return tl::unexpected(PostFailure{PostFailure::Why::NoAnswer, answer.error().text()});
}

// None means the feedback was accepted; otherwise the result is the sentence to show.
std::optional<std::string> feedback_answer(long status, std::string_view reply) {
  if (status >= 200 && status <= 299) return std::nullopt;
  // A 400 carries the service's own reason in "error". A reply that isn't a JSON object, or whose
  // "error" isn't a string, gets the general sentence below.
  if (status == 400) {
    const auto parsed = fin_core::json::parse(reply);
    if (parsed && parsed->is_object()) {
      const auto e = parsed->find("error");
      if (e != parsed->end() && e->is_string()) return e->get<std::string>();
    }
    return std::string("The feedback couldn't be sent.");
  }
  if (status == 429)
    return std::string("You've sent a lot of feedback recently. Please try again later.");
  return fmt::format("The feedback service answered {}. Please try again later.", status);
}

tl::expected<void, std::string> send_feedback(fin_core::ports::HttpClient& client,
                                              fin_core::ports::KeyStore& slot,
                                              std::string_view base, const std::string& body,
                                              std::int64_t now) {
  const auto answer = signed_post(client, slot, base, "/v1/feedback", body, now);
  if (!answer) {
    // This also covers a build with no service address, which `signed_post` reports as `NoAnswer`.
    // Key and client failures pass on their own text.
    if (answer.error().why == PostFailure::Why::NoAnswer)
      return tl::unexpected(std::string(
          "Couldn't reach the feedback service. Check your internet connection and try again."));
    return tl::unexpected(answer.error().text);
  }
  if (auto sentence = feedback_answer(answer->status, answer->body))
    return tl::unexpected(std::move(*sentence));
  return {};
}

}  // namespace fin_service::feedback
