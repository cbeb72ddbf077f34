// fin_ai/scrub.hpp: hiding account-like numbers in text taken from the books before it goes into
// a model prompt. Pure functions; a digit is an ASCII digit only; lengths count characters.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace fin_ai::scrub {

// Given the digits of a matched chain, the text that takes its place.
using Replacement = std::function<std::string(std::u32string_view digits)>;

// Card and account numbers written as two or more groups of 3+ digits joined by "-" or a
// space, holding at least 12 digits in all, are replaced. Runs after "$ , . / :" and groups
// that are part of a decimal or a date stay. A single run is never replaced here.
std::string mask_grouped_numbers(std::string_view text, const Replacement& replacement);

// For payees and memos: grouped numbers and runs of 5+ digits become "#", line breaks spaces;
// trimmed and cut to 60 characters.
std::string scrub(std::string_view text);

// Keeps the last four digits of each account-like number ("…1234"): grouped numbers of 12+
// digits and runs of 5+ digits. Line breaks are kept and nothing is cut.
std::string mask_account_numbers(std::string_view text);

// Money amounts ("$1,234.56", "$ 80", "1,234.56", "-12.00") become "[amount]".
std::string mask_amounts(std::string_view text);

// The first lines of a statement file, before its transaction lines, each passed through
// mask_account_numbers and mask_amounts; at most 700 characters. Only the first 4,000 bytes and
// 25 lines are read.
std::string statement_header(std::string_view file_bytes);

}  // namespace fin_ai::scrub
