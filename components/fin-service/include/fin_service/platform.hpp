// fin_service/platform.hpp: how this computer names itself to the maker's services: the
// operating system ("linux": feedback's `platform`, the usage report's `os`) and the machine
// name uname gives ("x86_64", "aarch64": the report's `arch`, the update feed's entry).
#pragma once
#include <string>
#include <string_view>

namespace fin_service {

inline constexpr std::string_view os_name = "linux";

// The machine name of uname(2); "unknown" when it cannot be had.
std::string machine_name();

}  // namespace fin_service
