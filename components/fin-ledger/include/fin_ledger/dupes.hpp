// fin_ledger/dupes.hpp: whether two payee texts name the same counterparty. Pure: no store, no
// state.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fin_ledger::dupes {

// A payee text read once, for passes that compare one payee with many.
class Payee {
 public:
  explicit Payee(std::string_view text);

  // The keys this payee is filed under, and the keys to look it up by: whenever
  // same_payee(a, b) holds, filed_keys(a) shares a key with probe_keys(b), and filed_keys(b)
  // with probe_keys(a). Both are sorted and free of repeats.
  std::vector<std::string> filed_keys() const { return keys(false); }
  std::vector<std::string> probe_keys() const { return keys(true); }

 private:
  std::vector<std::string> keys(bool probe) const;
  friend bool same_payee(const Payee& a, const Payee& b);
  bool no_words_ = true;              // no word at all, channel words included
  std::vector<std::string> channel_;  // the leading run of channel words
  std::vector<std::string> rest_;     // from the first other word on
  std::vector<std::string> numbers_;  // of the text as given
};

// True when `a` and `b` name the same counterparty, as two statements or a statement and the bank
// feed write one payment: channel words ("zelle", "pos", "ach", ...) and reference numbers are
// looked past, but money sent never matches money received. The order matters only when a word
// repeats in `a`: the overlap rule counts the words of `a` found in `b`.
bool same_payee(std::string_view a, std::string_view b);
bool same_payee(const Payee& a, const Payee& b);

// The pieces of `text` between characters that are neither Unicode letters nor numbers, that are
// at least 2 bytes long and hold no ASCII digit; in text order.
std::vector<std::string> words(std::string_view text);
// The pieces made only of ASCII digits, leading zeros removed ("000" gives ""); in text order.
std::vector<std::string> numbers(std::string_view text);

}  // namespace fin_ledger::dupes
