// usage.hpp: the count of which product features are used each day.
#pragma once
#include <string_view>

namespace marlow_desktop_lib::usage {

// Offers one request's command name to the day's feature count; names that map to no feature
// are ignored. Every request passes here, known names or not.
void count(std::string_view command);

}  // namespace marlow_desktop_lib::usage
