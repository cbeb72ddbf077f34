// saved_views.cpp: the saved views of the transaction screen, checked, ordered and stored.
#include "fin_app/books/saved_views.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "json_list.hpp"

namespace fin_app {

namespace saved_views {

using fin_core::json::OrderedJson;

// Keeps the saved views as one JSON list in a single setting. Saving and deleting both read the
// whole list, drop any view of the same name, and write the whole list back, so an error while
// reading stops them before anything is overwritten. Names are compared without regard to ASCII
// case, and the list is put in name order on each save.
OrderedJson to_json(const SavedView& view) {
  OrderedJson out = OrderedJson::object();
  out["name"] = view.name;
  out["query"] = view.query;
  out["onlyUncategorized"] = view.only_uncategorized;
  out["side"] = view.side;
  if (view.days) out["days"] = *view.days;
  if (view.from) out["from"] = *view.from;
  if (view.to) out["to"] = *view.to;
  return out;
}

// Only `name` is required; an absent query or side becomes empty text and an absent flag false.
// Dates are taken as plain text here, and their form is checked in save_view.
tl::expected<SavedView, std::string> from_json(const fin_core::json::Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(
                  value, {"name", "query", "onlyUncategorized", "side", "days", "from", "to"},
                  "struct SavedView"));
  SavedView view;
  MARLOW_ASSIGN_OR_RETURN(auto name, r.str("name"));
  view.name = std::move(name);
  MARLOW_ASSIGN_OR_RETURN(auto query, r.opt_str("query"));
  view.query = query.value_or("");
  MARLOW_ASSIGN_OR_RETURN(auto only, r.opt_bool("onlyUncategorized"));
  view.only_uncategorized = only.value_or(false);
  MARLOW_ASSIGN_OR_RETURN(auto side, r.opt_str("side"));
  view.side = side.value_or("");
  MARLOW_ASSIGN_OR_RETURN(auto days, r.opt_i64("days"));
  if (days) {
    // Checked before the cast, which would otherwise turn -1 into 4294967295.
    if (*days < 0 || *days > std::numeric_limits<std::uint32_t>::max())
      return tl::unexpected(
          std::string("invalid value for field `days`: expected an unsigned 32-bit integer"));
    view.days = static_cast<std::uint32_t>(*days);
  }
  MARLOW_ASSIGN_OR_RETURN(auto from, r.opt_str("from"));
  view.from = std::move(from);
  MARLOW_ASSIGN_OR_RETURN(auto to, r.opt_str("to"));
  view.to = std::move(to);
  return view;
}

std::string write_list(const std::vector<SavedView>& views) {
  return json_list::write(views);
}

tl::expected<std::vector<SavedView>, std::string> read_list(std::string_view text) {
  return json_list::read<SavedView>(text, from_json);
}

// Removes every match, so "rent" also drops "Rent" and "RENT"; a name that is not there leaves the
// list as it was.
std::vector<SavedView> without_name(std::vector<SavedView> views, std::string_view name) {
  std::erase_if(views,
                [&](const SavedView& v) { return fin_core::text::iequals_ascii(v.name, name); });
  return views;
}

void order(std::vector<SavedView>& views) {
  std::vector<std::pair<std::string, SavedView>> keyed;
  keyed.reserve(views.size());
  // The lower-case key is made before the view is moved: std::move is only a cast, and the move
  // itself happens inside emplace_back, once both arguments are evaluated.
  for (auto& v : views) keyed.emplace_back(fin_core::text::to_lower(v.name), std::move(v));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  views.clear();
  for (auto& [key, v] : keyed) views.push_back(std::move(v));
}

using saved_views::SavedView;

Result<std::vector<SavedView>> list(const App& app) {
  return json_list::read_setting<SavedView>(app.db(), saved_views::kSetting, saved_views::from_json,
                                            "saved views are unreadable: ");
}

Result<std::vector<SavedView>> save_view(App& app, SavedView view) {
  std::string name = fin_core::text::trim(view.name);
  if (name.empty()) return fail("Give the view a name.");
  MARLOW_TRY(text_limits::check_name(name, "view name"));
  // The query is measured as given, before it is trimmed below, so outer spaces count towards the
  // limit.
  MARLOW_TRY(text_limits::check(view.query, text_limits::kNote, "search"));

  // Either form is enough: 30 days with no dates passes, and so do two dates with no days, but a
  // single date alone fails. Dates given along with days must still parse.
  if (!view.days && (!view.from || !view.to))
    return fail("A view needs a number of days or both dates.");
  for (const auto* date : {&view.from, &view.to})
    if (*date && !fin_core::day::parse_day(**date)) return fail("Dates must be YYYY-MM-DD.");
  MARLOW_ASSIGN_OR_RETURN(auto stored, list(app));
  // The old view of this name goes before the count is checked, so replacing a view still works
  // when the list is full.
  auto views = saved_views::without_name(std::move(stored), name);
  if (views.size() >= saved_views::kMaxViews)
    return fail(fmt::format("Keep it to {} saved views or fewer.", saved_views::kMaxViews));
  view.name = std::move(name);
  view.query = fin_core::text::trim(view.query);
  views.push_back(std::move(view));
  saved_views::order(views);
  MARLOW_TRY(store_views(app, views));
  return views;
}

// Deleting a name that is not stored is no error: the same views are written back and returned.
Result<std::vector<SavedView>> delete_view(App& app, std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, list(app));
  auto views = saved_views::without_name(std::move(stored), fin_core::text::trim(name));
  MARLOW_TRY(store_views(app, views));
  return views;
}

Result<void> store_views(App& app, const std::vector<SavedView>& views) {
  return from_store(app.db().set_setting(saved_views::kSetting, saved_views::write_list(views)));
}

}  // namespace saved_views

}  // namespace fin_app
