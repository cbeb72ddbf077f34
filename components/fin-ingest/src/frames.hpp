// frames.hpp: a list of byte strings as one byte string, so a guarded child can hand back lists
// over its answer pipe.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fin_ingest::frames {

// Each item as eight bytes of length (little-endian) followed by its bytes.
std::string pack(const std::vector<std::string>& items);
// The items again; none when the text is not a whole packing.
std::optional<std::vector<std::string>> unpack(std::string_view packed);

}  // namespace fin_ingest::frames
