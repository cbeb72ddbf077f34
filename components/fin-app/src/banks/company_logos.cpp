// company_logos.cpp: the switch and the two maps of company pictures in the settings.
#include "fin_app/banks/company_logos.hpp"
#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"

namespace fin_app::company_logos {

Result<bool> on(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSwitch)));
  // An absent setting, or any text other than "on", reads as off.
  return text && *text == "on";
}

Result<void> set_on(App& app, bool on) {
  if (on) return from_store(app.db().set_setting(kSwitch, "on"));
  // Turning off also forgets the pictures and the record of tries, so turning on again starts
  // afresh. The switch goes first: should a later delete fail, the feature already reads as off.
  for (const std::string_view key : {kSwitch, kImages, kTried}) {
    if (auto r = from_store(app.db().delete_setting(key)); !r) return r;
  }
  return {};
}

Result<LogoMap> logo_map(const App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  return fin_plaid::logos::read_logo_map(text);
}

Result<void> save_logo_map(App& app, std::string_view key, const LogoMap& map) {
  return from_store(app.db().set_setting(key, fin_plaid::logos::write_logo_map(map)));
}

Result<std::vector<Brand>> due(App& app, std::span<const std::string> keys) {
  MARLOW_ASSIGN_OR_RETURN(auto is_on, on(app));
  if (!is_on) return std::vector<Brand>();
  MARLOW_ASSIGN_OR_RETURN(auto pictures, logo_map(app, kImages));
  MARLOW_ASSIGN_OR_RETURN(auto tried, logo_map(app, kTried));
  std::vector<Brand> pairs =
      fin_plaid::logos::due(keys, pictures, tried, app.today(), fin_plaid::logos::catalogue());
  // Saved before the pairs are handed out, so the record of tries does not depend on how the
  // fetching goes.
  MARLOW_TRY(save_logo_map(app, kTried, tried));
  return pairs;
}

Result<void> keep(App& app, std::span<const CompanyLogo> logos) {
  if (logos.empty()) return {};
  MARLOW_ASSIGN_OR_RETURN(auto is_on, on(app));
  // The switch is read again because it may have been turned off while the pictures were being
  // fetched; saving then would bring back what set_on deleted.
  if (!is_on) return {};
  MARLOW_ASSIGN_OR_RETURN(auto pictures, logo_map(app, kImages));
  // A key already in the map gets the new picture in place of the old.
  for (const CompanyLogo& logo : logos) (pictures)[logo.key] = logo.image;
  return save_logo_map(app, kImages, pictures);
}

Result<std::vector<CompanyLogo>> images(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto is_on, on(app));
  std::vector<CompanyLogo> out;
  // Pictures are given out only while the switch is on.
  if (!is_on) return out;
  MARLOW_ASSIGN_OR_RETURN(auto pictures, logo_map(app, kImages));
  out.reserve(pictures.size());
  for (const auto& [key, image] : pictures) out.push_back(CompanyLogo{key, image});
  return out;
}

}  // namespace fin_app::company_logos
