// fin_ai/hardware.hpp: what this computer has, for choosing and running a model.
#pragma once
#include <cstdint>

namespace fin_ai::hardware {

// Total physical memory in whole gigabytes (2^30 bytes), rounded half away from zero.
std::uint64_t total_ram_gb();
std::uint64_t ram_gb_from_bytes(std::uint64_t bytes);

// Processors this program may run on (its affinity mask); 0 when the system cannot tell.
unsigned available_processors();

}  // namespace fin_ai::hardware
