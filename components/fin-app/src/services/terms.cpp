// terms.cpp: accepting the terms of use and reading back what was accepted.
#include "fin_app/services/terms.hpp"

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_core/text.hpp"

namespace fin_app {

namespace terms {

// Keeps the accepted terms as one JSON setting. accept_terms writes what to_json builds, stamped
// with the app's current day, and terms_acceptance fetches that text and hands it to read.
fin_core::json::OrderedJson to_json(const TermsAcceptance& acceptance) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["version"] = acceptance.version;
  out["acceptedOn"] = acceptance.accepted_on;
  return out;
}

// Text that isn't JSON, or that lacks either field, comes back as nullopt with no message.
std::optional<TermsAcceptance> read(std::string_view text) {
  const auto value = fin_core::json::parse(text);
  if (!value) return std::nullopt;
  const auto r =
      fin_core::json::Record::from(*value, {"version", "acceptedOn"}, "struct TermsAcceptance");
  if (!r) return std::nullopt;
  auto version = r->str("version");
  auto accepted_on = r->str("acceptedOn");
  if (!version || !accepted_on) return std::nullopt;
  return TermsAcceptance{std::move(*version), std::move(*accepted_on)};
}

Result<terms::TermsAcceptance> accept_terms(App& app, std::string_view version) {
  std::string trimmed = fin_core::text::trim(version);
  // The limit counts bytes after trimming, so surrounding spaces don't use it up, and a version of
  // spaces alone is refused as empty.
  if (trimmed.empty() || trimmed.size() > terms::kMaxVersionBytes)
    return fail("That terms version isn't valid.");
  terms::TermsAcceptance acceptance{std::move(trimmed), fin_core::day::format_day(app.today())};
  MARLOW_TRY(from_store(
      app.db().set_setting(terms::kSetting, fin_core::json::write(terms::to_json(acceptance)))));
  return acceptance;
}

// Only a failed store read is an error. A missing setting and a text that read refuses both come
// back as an empty optional.
Result<std::optional<terms::TermsAcceptance>> terms_acceptance(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(terms::kSetting)));
  if (!text) return std::optional<terms::TermsAcceptance>{};
  return terms::read(*text);
}

}  // namespace terms

}  // namespace fin_app
