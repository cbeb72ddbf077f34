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

// Each element read by `read` (JSON value to expected record or message); the first element that
// does not read fails the whole list with its message.
template <class T, class Read>
tl::expected<std::vector<T>, std::string> read(std::string_view text, Read read_one) {
  auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (!value->is_array()) return tl::unexpected(std::string("invalid type: expected a sequence"));
  std::vector<T> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    auto one = read_one(item);
    if (!one) return tl::unexpected(one.error());
    out.push_back(std::move(*one));
  }
  return out;
}

// Compact, each record by its own to_json, in list order.
template <class Records>
std::string write(const Records& records) {
  fin_core::json::OrderedJson list = fin_core::json::OrderedJson::array();
  for (const auto& r : records) list.push_back(to_json(r));
  return fin_core::json::write(list);
}

// The list kept in the setting `key`: empty when the setting is absent; `unreadable` and the
// reader's message when it does not read; the store error's text when it cannot be read.
template <class T, class Read>
Result<std::vector<T>> read_setting(const fin_db::Db& db, std::string_view key, Read read_one,
                                    std::string_view unreadable) {
  auto text = from_store(db.get_setting(key));
  if (!text) return tl::unexpected(text.error());
  if (!*text) return std::vector<T>{};
  auto list = read<T>(**text, read_one);
  if (!list) return fail(std::string(unreadable) + list.error());
  return std::move(*list);
}

}  // namespace fin_app::json_list
