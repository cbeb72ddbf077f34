// fin_app/banks/company_logos.hpp: pictures of the companies in the books, kept in the store once
// fetched, while the user has logos on. The fetching itself (fin_plaid::logos::fetch_icons)
// needs no lock and runs between `due` and `keep`.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_plaid/logos.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::company_logos {

using fin_plaid::logos::Brand;
using fin_plaid::logos::CompanyLogo;
using fin_plaid::logos::LogoMap;

inline constexpr std::string_view kSwitch = "logos.download";
inline constexpr std::string_view kImages = "logos.images";
inline constexpr std::string_view kTried = "logos.tried";

// "logos.download" is exactly "on".
Result<bool> on(const App& app);
// Off forgets the switch and every picture and try.
Result<void> set_on(App& app, bool on);
// The companies to fetch now (marked tried today); none while logos are off.
Result<std::vector<Brand>> due(App& app, std::span<const std::string> keys);
// Adds fetched pictures, each replacing the one of its key; nothing while logos are off.
Result<void> keep(App& app, std::span<const CompanyLogo> logos);
// Every stored picture, by key; none while logos are off.
Result<std::vector<CompanyLogo>> images(const App& app);

// One stored map; absent or unreadable is empty.
Result<LogoMap> logo_map(const App& app, std::string_view key);
Result<void> save_logo_map(App& app, std::string_view key, const LogoMap& map);

}  // namespace fin_app::company_logos
