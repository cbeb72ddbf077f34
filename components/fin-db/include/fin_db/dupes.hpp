// fin_db/dupes.hpp: whether two payee texts name the same counterparty. Pure: no store, no state.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fin_db::dupes {

// True when `a` and `b` name the same counterparty, as two statements or a statement and the bank
// feed write one payment: channel words ("zelle", "pos", "ach", ...) and reference numbers are
// looked past, but money sent never matches money received. The order matters only when a word
// repeats in `a`: the overlap rule counts the words of `a` found in `b`.
bool same_payee(std::string_view a, std::string_view b);

// The pieces of `text` between characters that are neither Unicode letters nor numbers, that are
// at least 2 bytes long and hold no ASCII digit; in text order.
std::vector<std::string> words(std::string_view text);
// The pieces made only of ASCII digits, leading zeros removed ("000" gives ""); in text order.
std::vector<std::string> numbers(std::string_view text);

}  // namespace fin_db::dupes
