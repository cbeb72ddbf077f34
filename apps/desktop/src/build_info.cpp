// build_info.cpp: texts made from the build's settings.
#include "build_info.hpp"

#include <fmt/format.h>

namespace marlow_desktop_lib::build {

std::string stamp() {
  return fmt::format("{}+{}", version, build_number);
}

}  // namespace marlow_desktop_lib::build
