// usage.cpp: the day's feature count.
#include "usage.hpp"

namespace marlow_desktop_lib::usage {

void count(std::string_view) {
  // The command-to-feature table, the usage state and its report join here; until then no
  // name maps to a feature.
}

}  // namespace marlow_desktop_lib::usage
