// usage_table.hpp: the command-to-feature table's shape; its rows are in usage_table.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fin_service/usage.hpp"

namespace fin_service::usage::table {

inline constexpr std::size_t feature_count = 82;
inline constexpr std::size_t command_count = 121;

struct Entry {
  std::string_view command;
  std::uint8_t feature;  // index into `features`
  UseKind kind;
};

// The catalogue in its order, and the rows feature by feature.
std::span<const std::string_view> features();
std::span<const Entry> commands();

}  // namespace fin_service::usage::table
