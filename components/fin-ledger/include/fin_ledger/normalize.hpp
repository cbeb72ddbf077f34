// fin_ledger/normalize.hpp: merchant keys, the lower-case significant words of a payee.
#pragma once
#include <string>
#include <string_view>

namespace fin_ledger::normalize {

// Lower-cases the payee, cuts it at white space, "*" and "/", trims each piece of
// punctuation (keeping "&" and "'"), and drops payment noise words and pieces that
// hold an ASCII digit but fewer than two letters. Pieces are joined by single spaces;
// the key may be empty ("VISA," gives "").
std::string merchant_key(std::string_view payee);

// The first three words of the payee's merchant key ("" for an empty key).
std::string merchant_stem(std::string_view payee);

// merchant_key for a payee that is already lower-cased, so callers holding both
// texts lower-case once.
std::string merchant_key_of_lowered(std::string_view lowered);

}  // namespace fin_ledger::normalize
