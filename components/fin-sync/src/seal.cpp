// seal.cpp: sealing and opening change and snapshot files.
#include "fin_sync/seal.hpp"

#include <algorithm>

#include "fin_sync/labels.hpp"
#include "read.hpp"
#include "sodium.hpp"

namespace fin_sync::seal {

namespace {

constexpr std::size_t MAGIC = 4;
constexpr std::size_t NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;  // 24
constexpr std::size_t TAG = crypto_aead_xchacha20poly1305_ietf_ABYTES;       // 16
constexpr std::size_t SIG = crypto_sign_BYTES;                               // 64
static_assert(MAGIC + NONCE + TAG + SIG == kMinFileSize);

const unsigned char* u8(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* u8(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

std::string additional_data(std::string_view household, std::string_view device,
                            std::uint64_t seq) {
  std::string ad(labels::kChangeLabel);
  ad += '|';
  ad += household;
  ad += '|';
  ad += device;
  ad += '|';
  ad += std::to_string(seq);
  return ad;
}

Batch Batch::make(std::string household, std::string device, std::uint64_t seq,
                  std::vector<op::Op> ops) {
  return Batch{1, std::move(household), std::move(device), seq, std::move(ops), {}};
}

std::string batch_text(const Batch& batch) {
  using detail::key;
  std::string out = "{";
  key(out, "schema", true);
  out += std::to_string(batch.schema);
  key(out, "household");
  json::append_string(out, batch.household);
  key(out, "device");
  json::append_string(out, batch.device);
  key(out, "seq");
  out += std::to_string(batch.seq);
  key(out, "ops");
  out += '[';
  for (std::size_t i = 0; i < batch.ops.size(); ++i) {
    if (i != 0) out += ',';
    op::append_op(out, batch.ops[i]);
  }
  out += ']';
  key(out, "read");
  out += '{';
  bool first = true;
  for (const auto& [device, upto] : batch.read) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, device);
    out += ':';
    out += std::to_string(upto);
  }
  out += "}}";
  return out;
}

tl::expected<Batch, std::string> parse_batch(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (auto ok = detail::object_or_error(*value); !ok) return tl::unexpected(ok.error());
  Batch batch;
  auto schema = detail::u32_member(*value, "schema");
  if (!schema) return tl::unexpected(schema.error());
  batch.schema = *schema;
  auto household = detail::take_text(*value, "household");
  if (!household) return tl::unexpected(household.error());
  batch.household = std::move(*household);
  auto device = detail::take_text(*value, "device");
  if (!device) return tl::unexpected(device.error());
  batch.device = std::move(*device);
  auto seq = detail::u64_member(*value, "seq");
  if (!seq) return tl::unexpected(seq.error());
  batch.seq = *seq;
  json::Json* ops = detail::member(*value, "ops");
  if (ops == nullptr) return tl::unexpected(detail::missing("ops"));
  auto read_ops = op::read_ops(std::move(*ops));
  if (!read_ops) return tl::unexpected(read_ops.error());
  batch.ops = std::move(*read_ops);
  if (const json::Json* read = detail::member(*value, "read")) {
    if (!read->is_object()) return tl::unexpected(detail::wrong_type("read", "an object"));
    for (const auto& [device_id, upto] : read->items()) {
      auto n = detail::unsigned_value(upto, "read", std::numeric_limits<std::uint64_t>::max());
      if (!n) return tl::unexpected(n.error());
      batch.read.emplace(device_id, *n);
    }
  }
  return batch;
}

std::string_view error_text(SealError error) {
  switch (error) {
    case SealError::NotAChangeFile:
      return "not a Marlow change file";
    case SealError::BadSignature:
      return "signature doesn't match the partner's device";
    case SealError::WrongKey:
      return "can't be opened with this household's key";
    case SealError::Mismatch:
      return "contents don't match the file's name";
  }
  return "not a Marlow change file";
}

std::string snapshot_household(std::string_view household) {
  std::string out(household);
  out += "#snapshot";
  return out;
}

std::string seal(const Batch& batch, const HouseholdKey& key, const SigningKey& signer) {
  detail::sodium_ready();
  const std::string plain = batch_text(batch);
  const std::string ad = additional_data(batch.household, batch.device, batch.seq);
  std::string file(MAGIC + NONCE + plain.size() + TAG, '\0');
  std::copy(labels::kChangeMagic.begin(), labels::kChangeMagic.end(), file.begin());
  randombytes_buf(file.data() + MAGIC, NONCE);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(u8(file) + MAGIC + NONCE, &written, u8(plain),
                                                 plain.size(), u8(ad), ad.size(), nullptr,
                                                 u8(file) + MAGIC, key.bytes().data()) != 0 ||
      written != plain.size() + TAG)
    detail::fatal("encryption can't fail for in-memory data");
  const auto signature = signer.sign(file);
  file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return file;
}

tl::expected<Batch, SealError> open(std::string_view file, std::string_view household,
                                    std::string_view device, std::uint64_t seq,
                                    const HouseholdKey& key, const VerifyingKey& writer) {
  if (file.size() < kMinFileSize || file.substr(0, MAGIC) != labels::kChangeMagic)
    return tl::unexpected(SealError::NotAChangeFile);
  const std::string_view signed_part = file.substr(0, file.size() - SIG);
  const auto* signature = u8(file) + signed_part.size();
  // An Ed25519 signature's scalar half is below 2^253: the top three bits are clear.
  if ((signature[SIG - 1] & 0xE0) != 0) return tl::unexpected(SealError::NotAChangeFile);
  if (!writer.verify(signed_part, std::span<const std::uint8_t>(signature, SIG)))
    return tl::unexpected(SealError::BadSignature);
  const std::string ad = additional_data(household, device, seq);
  const std::string_view sealed = signed_part.substr(MAGIC + NONCE);
  std::string plain(sealed.size() - TAG, '\0');
  unsigned long long plain_size = 0;
  detail::sodium_ready();
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(u8(plain), &plain_size, nullptr, u8(sealed),
                                                 sealed.size(), u8(ad), ad.size(), u8(file) + MAGIC,
                                                 key.bytes().data()) != 0)
    return tl::unexpected(SealError::WrongKey);
  auto batch = parse_batch(plain);
  if (!batch) return tl::unexpected(SealError::Mismatch);
  if (batch->household != household || batch->device != device || batch->seq != seq)
    return tl::unexpected(SealError::Mismatch);
  return std::move(*batch);
}

std::size_t drop_foreign_stamps(Batch& batch) {
  const auto before = batch.ops.size();
  std::erase_if(batch.ops, [&](const op::Op& op) { return op.at.dev != batch.device; });
  return before - batch.ops.size();
}

}  // namespace fin_sync::seal
