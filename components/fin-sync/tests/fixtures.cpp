/*
 * Encrypts any plaintext as a first-form file and appends the signature, without checking that the
 * plaintext is a batch.
 */
#include "fixtures.hpp"

#include "fin_sync/labels.hpp"
#include "fin_sync/pair.hpp"

namespace fin_sync::testing {

std::string seal_plaintext(std::string_view plaintext, std::string_view household,
                           std::string_view device, std::uint64_t seq,
                           const keys::HouseholdKey& key, const keys::SigningKey& signer) {
  const std::string ad = seal::additional_data(household, device, seq);
  std::string file = pair::encrypt(labels::kChangeMagicV1, key.bytes(), ad, plaintext);
  // Signed before the append, so the signature covers just the bytes in front of it.
  const auto sig = signer.sign(file);
  file.append(reinterpret_cast<const char*>(sig.data()), sig.size());
  return file;
}

}  // namespace fin_sync::testing
