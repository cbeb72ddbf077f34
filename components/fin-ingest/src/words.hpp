// words.hpp: splitting statement text into lines and words, and ASCII case folding.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fin_ingest::words {

// Unicode White_Space.
bool is_white(char32_t c);
// The words of `text` between runs of Unicode white space; views into `text`, none empty.
std::vector<std::string_view> split_white(std::string_view text);
// The text split at "\n", each line without a trailing "\r".
std::vector<std::string_view> lines(std::string_view text);
// `words` joined with single spaces.
std::string join(const std::vector<std::string_view>& words, std::size_t begin, std::size_t end);

std::string ascii_upper(std::string_view s);
bool has_ascii_digit(std::string_view s);
bool all_ascii_digits(std::string_view s);  // false for the empty text

}  // namespace fin_ingest::words
