// fin_core/quoted.hpp: a text shown inside an error sentence, in double quotes with special
// characters escaped, so blanks and control characters stay visible to the user.
#pragma once
#include <string>
#include <string_view>

namespace fin_core::text {

// "\"a\\\"b\"" for a"b: quotes and backslashes escaped, \t \r \n \0 by name, other control
// characters as \u{..}; invalid UTF-8 shows as U+FFFD.
std::string quoted(std::string_view text);

}  // namespace fin_core::text
