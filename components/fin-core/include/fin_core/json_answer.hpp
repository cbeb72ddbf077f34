// fin_core/json_answer.hpp: an operation's answer as JSON, the one way both the page's commands
// and the assistant server write results: records by their own writers, lists as arrays, an
// absent value as null.
#pragma once
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "fin_core/json.hpp"

namespace fin_core::json {

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class T>
OrderedJson answer_of(const T& value) {
  if constexpr (std::is_same_v<T, OrderedJson>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
    return OrderedJson(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (!value) return OrderedJson(nullptr);
    return answer_of(*value);
  } else if constexpr (requires {
                         value.begin();
                         value.end();
                       }) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : value) out.push_back(answer_of(item));
    return out;
  } else if constexpr (requires {
                         { to_json(value) } -> std::convertible_to<OrderedJson>;
                       }) {
    return to_json(value);
  } else {
    OrderedJson out = value;  // a record with a writer of the JSON library's form
    return out;
  }
}

}  // namespace fin_core::json
