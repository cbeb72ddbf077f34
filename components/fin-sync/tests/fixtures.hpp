// Fixed keys and small builders shared by the suites of fin-sync.
#pragma once
#include <string>
#include <string_view>

#include "fin_sync/keys.hpp"
#include "fin_sync/op.hpp"
#include "fin_sync/seal.hpp"

namespace fin_sync::testing {

inline keys::HouseholdKey household_key(char fill = '1') {
  return *keys::HouseholdKey::from_hex(std::string(64, fill));
}
inline keys::SigningKey signer(char fill = 'a') {
  return *keys::SigningKey::from_hex(std::string(64, fill));
}

inline clock::Hlc stamp(std::uint64_t ms, std::uint32_t n, std::string dev) {
  return {ms, n, std::move(dev)};
}

// One change file's worth: a set and a delete by device "aa".
inline seal::Batch sample_batch(std::uint64_t seq = 7) {
  auto batch =
      seal::Batch::make("0123456789abcdef", "aa", seq,
                        {op::Op::set("txn", "x:1", "payee", "Corner Café", stamp(1000, 0, "aa"))
                             .after(stamp(900, 2, "bb")),
                         op::Op::delete_row("account", "a:2", stamp(1001, 0, "aa"))});
  batch.read = {{"bb", 3}};
  return batch;
}

// A file of the first form ("MCH1") around any plaintext, bound as the given household, device
// and number: as the program wrote them before, or contents a writer could seal but that are not
// the batch they claim to be.
std::string seal_plaintext(std::string_view plaintext, std::string_view household,
                           std::string_view device, std::uint64_t seq,
                           const keys::HouseholdKey& key, const keys::SigningKey& signer);

}  // namespace fin_sync::testing
