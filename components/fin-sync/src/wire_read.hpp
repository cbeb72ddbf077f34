// wire_read.hpp: reading the compact change-file text straight into its batch, without first
// building the whole text as a JSON value. Plain scalars are read here; any other value (a
// string with escapes or beyond ASCII, a container, a number that is not a plain integer) is
// handed to the JSON reader on its own text, so every value comes out as that reader makes it
// and every text it refuses is refused.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_sync/seal.hpp"

namespace fin_sync::detail {

[[nodiscard]] tl::expected<seal::Batch, std::string> read_wire(std::string_view text);

}  // namespace fin_sync::detail
