// json_list.hpp: a setting that holds one JSON array of records, read and written whole.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_db/db.hpp"

namespace fin_app::json_list {

// Each element read by `read_one`; the first that does not read fails the whole list.
template <class T, class Read>
tl::expected<std::vector<T>, std::string> read(std::string_view text, Read read_one) {
  return fin_core::json::read_list<T>(text, read_one, "a sequence");
}

// Compact, each record by its own to_json, in list order.
template <class Records>
std::string write(const Records& records) {
  return fin_core::json::write_list(records, [](const auto& r) { return to_json(r); });
}

// The list kept in the setting `key`: empty when the setting is absent; `unreadable` and the
// reader's message when it does not read; the store error's text when it cannot be read.
template <class T, class Read>
Result<std::vector<T>> read_setting(const fin_db::Db& db, std::string_view key, Read read_one,
                                    std::string_view unreadable) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(db.get_setting(key)));
  if (!text) return std::vector<T>{};
  auto list = read<T>(*text, read_one);
  if (!list) return fail(std::string(unreadable) + list.error());
  return std::move(*list);
}

}  // namespace fin_app::json_list
