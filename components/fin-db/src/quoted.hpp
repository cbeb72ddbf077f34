// quoted.hpp: the quoting of texts in the store's error sentences.
#pragma once
#include "fin_core/quoted.hpp"

namespace fin_db::detail {

using fin_core::text::quoted;

}  // namespace fin_db::detail
