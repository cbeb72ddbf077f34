// fin_log/sanitize.hpp: strips secrets and personal data from a text before it is logged.
#pragma once
#include <string>
#include <string_view>

namespace fin_log::sanitize {

// Rewrites `text` word by word (words split at Unicode white space, which is kept in place):
// values of password-, token- and key-like fields become "[redacted]", e-mail addresses
// "[email]", money amounts "[amt]", words with six or more digits "[num]" and long token-like
// words "[secret]". ISO dates and all other words are kept. Invalid UTF-8 reads as U+FFFD.
// Never fails.
std::string sanitize(std::string_view text);

}  // namespace fin_log::sanitize
