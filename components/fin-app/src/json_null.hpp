// json_null.hpp: an optional value in a page record, written as null when absent.
#pragma once
#include <optional>

#include "fin_core/json.hpp"

namespace fin_app::json_null {

template <class T>
fin_core::json::OrderedJson or_null(const std::optional<T>& v) {
  return v ? fin_core::json::OrderedJson(*v) : fin_core::json::OrderedJson(nullptr);
}

}  // namespace fin_app::json_null
