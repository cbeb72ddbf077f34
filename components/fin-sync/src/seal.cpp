// seal.cpp: sealing and opening change and snapshot files.
#include "fin_sync/seal.hpp"

#include <algorithm>

#include "fin_core/compute.hpp"
#include "fin_core/zlib.hpp"
#include "fin_sync/folder.hpp"
#include "fin_sync/labels.hpp"
#include "fin_sync/pair.hpp"
#include "read.hpp"
#include "sodium.hpp"
#include "wire_read.hpp"

namespace fin_sync::seal {

namespace {

constexpr std::size_t MAGIC = 4;
constexpr std::size_t NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;  // 24
constexpr std::size_t TAG = crypto_aead_xchacha20poly1305_ietf_ABYTES;       // 16
constexpr std::size_t SIG = crypto_sign_BYTES;                               // 64
static_assert(MAGIC + NONCE + TAG + SIG == kMinFileSize);
static_assert(kMaxFileBytes <= folder::kMaxChangeFileBytes);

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

std::string additional_data_v2(std::string_view household) {
  std::string ad(labels::kChangeLabelV2);
  ad += '|';
  ad += household;
  return ad;
}

Batch Batch::make(std::string household, std::string device, std::uint64_t seq,
                  std::vector<op::Op> ops) {
  return Batch{1, std::move(household), std::move(device), seq, std::move(ops), {}};
}

namespace {

// "schema", "household", "device" and "seq" of a batch, opening its object.
std::string head_text(const Batch& batch) {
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
  return out;
}

void append_cursors(std::string& out, const std::map<std::string, std::uint64_t>& read) {
  detail::key(out, "read");
  out += '{';
  bool first = true;
  for (const auto& [device, upto] : read) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, device);
    out += ':';
    out += std::to_string(upto);
  }
  out += "}}";
}

detail::Read<Batch> read_head(json::Json& value) {
  if (auto ok = detail::object_or_error(value); !ok) return tl::unexpected(ok.error());
  Batch batch;
  auto schema = detail::u32_member(value, "schema");
  if (!schema) return tl::unexpected(schema.error());
  batch.schema = *schema;
  auto household = detail::take_text(value, "household");
  if (!household) return tl::unexpected(household.error());
  batch.household = std::move(*household);
  auto device = detail::take_text(value, "device");
  if (!device) return tl::unexpected(device.error());
  batch.device = std::move(*device);
  auto seq = detail::u64_member(value, "seq");
  if (!seq) return tl::unexpected(seq.error());
  batch.seq = *seq;
  return batch;
}

detail::Read<void> read_cursors(const json::Json& value, Batch& batch) {
  if (const json::Json* read = detail::member(value, "read")) {
    if (!read->is_object()) return tl::unexpected(detail::wrong_type("read", "an object"));
    for (const auto& [device_id, upto] : read->items()) {
      auto n = detail::unsigned_value(upto, "read", std::numeric_limits<std::uint64_t>::max());
      if (!n) return tl::unexpected(n.error());
      batch.read.emplace(device_id, *n);
    }
  }
  return {};
}

// A batch: its head, the operations under `name` read by `read_ops`, then the cursors.
template <class ReadOps>
tl::expected<Batch, std::string> parse_with(std::string_view text, std::string_view name,
                                            ReadOps read_ops) {
  auto value = json::parse(text);
  if (!value) return tl::unexpected(value.error());
  auto batch = read_head(*value);
  if (!batch) return batch;
  json::Json* ops = detail::member(*value, name);
  if (ops == nullptr) return tl::unexpected(detail::missing(name));
  if (auto read = read_ops(*ops, *batch); !read) return tl::unexpected(read.error());
  if (auto read = read_cursors(*value, *batch); !read) return tl::unexpected(read.error());
  return batch;
}

}  // namespace

std::string batch_text(const Batch& batch) {
  std::string out = head_text(batch);
  detail::key(out, "ops");
  out += '[';
  for (std::size_t i = 0; i < batch.ops.size(); ++i) {
    if (i != 0) out += ',';
    op::append_op(out, batch.ops[i]);
  }
  out += ']';
  append_cursors(out, batch.read);
  return out;
}

tl::expected<Batch, std::string> parse_batch(std::string_view text) {
  return parse_with(text, "ops", [](json::Json& ops, Batch& batch) -> detail::Read<void> {
    auto read = op::read_ops(std::move(ops));
    if (!read) return tl::unexpected(read.error());
    batch.ops = std::move(*read);
    return {};
  });
}

namespace {

void append_stamp(std::string& out, const clock::Hlc& at) {
  out += std::to_string(at.ms);
  out += ',';
  out += std::to_string(at.n);
}

void append_wire_op(std::string& out, const op::Op& op, std::string_view device) {
  if (op.schema != 1) return op::append_op(out, op);
  out += '[';
  if (op.kind == op::OpKind::Delete)
    out += "null";
  else
    json::append_string(out, op.field);
  out += ',';
  json::append(out, op.value);
  out += ',';
  append_stamp(out, op.at);
  if (op.at.dev != device || op.base) {
    out += ',';
    json::append_string(out, op.at.dev);
  }
  if (op.base) {
    out += ',';
    append_stamp(out, *op.base);
    out += ',';
    json::append_string(out, op.base->dev);
  }
  out += ']';
}

}  // namespace

std::string wire_text(const Batch& batch) {
  return wire_text(batch, batch.ops);
}

WireWriter::WireWriter(const Batch& head)
    : out_(head_text(head)), device_(head.device), read_(head.read) {
  detail::key(out_, "rows");
  out_ += '[';
}

std::string WireWriter::finish() {
  out_ += ']';
  append_cursors(out_, read_);
  return std::move(out_);
}

std::string wire_text(const Batch& batch, std::span<const op::Op> ops) {
  WireWriter writer(batch);
  writer.add(ops);
  return writer.finish();
}

void WireWriter::add(std::span<const op::Op> ops) {
  std::string& out = out_;
  for (std::size_t i = 0; i < ops.size();) {
    const auto& row = ops[i];
    if (!first_) out += ',';
    first_ = false;
    out += '[';
    json::append_string(out, row.table);
    out += ',';
    json::append_string(out, row.gid);
    out += ",[";
    for (std::size_t j = i; i < ops.size() && ops[i].table == row.table && ops[i].gid == row.gid;
         ++i) {
      if (i != j) out += ',';
      append_wire_op(out, ops[i], device_);
    }
    out += "]]";
  }
}

tl::expected<Batch, std::string> parse_wire(std::string_view text, TextBytes bounds) {
  return detail::read_wire(text, bounds);
}

bool may_be_change_file(std::string_view head, std::uint64_t size) {
  const std::string_view magic = head.substr(0, std::min(head.size(), MAGIC));
  return size >= kMinFileSize && (magic == labels::kChangeMagicV1 || magic == labels::kChangeMagic);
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
    case SealError::TooLarge:
      return "contents are larger than a change file can hold";
  }
  return "not a Marlow change file";
}

std::string snapshot_household(std::string_view household) {
  std::string out(household);
  out += "#snapshot";
  return out;
}

std::string seal_text(std::string_view text, std::string_view household, const HouseholdKey& key,
                      const SigningKey& signer) {
  // The fastest level packs a line's operations about as well as the best, at a fraction of
  // the time.
  std::string file = pair::encrypt(labels::kChangeMagic, key.bytes(), additional_data_v2(household),
                                   fin_core::zlib::deflate(text, 1));
  const auto signature = signer.sign(file);
  file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return file;
}

std::string seal(const Batch& batch, const HouseholdKey& key, const SigningKey& signer) {
  return seal_text(wire_text(batch), batch.household, key, signer);
}

namespace {

// The plaintext of a file (either form) that the expected partner signed and sealed with this
// key, and whether it is the first form; else the check that failed.
tl::expected<std::pair<std::string, bool>, SealError> unsealed(
    std::string_view file, std::string_view household, std::string_view device, std::uint64_t seq,
    const HouseholdKey& key, const VerifyingKey& writer) {
  if (!may_be_change_file(file, file.size())) return tl::unexpected(SealError::NotAChangeFile);
  const bool first_form = file.substr(0, MAGIC) == labels::kChangeMagicV1;
  const std::string_view signed_part = file.substr(0, file.size() - SIG);
  const auto* signature = u8(file) + signed_part.size();
  // An Ed25519 signature's scalar half is below 2^253: the top three bits are clear.
  if ((signature[SIG - 1] & 0xE0) != 0) return tl::unexpected(SealError::NotAChangeFile);
  if (!writer.verify(signed_part, std::span<const std::uint8_t>(signature, SIG)))
    return tl::unexpected(SealError::BadSignature);
  const std::string ad =
      first_form ? additional_data(household, device, seq) : additional_data_v2(household);
  const std::string_view sealed = signed_part.substr(MAGIC + NONCE);
  std::string plain(sealed.size() - TAG, '\0');
  unsigned long long plain_size = 0;
  detail::sodium_ready();
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(u8(plain), &plain_size, nullptr, u8(sealed),
                                                 sealed.size(), u8(ad), ad.size(), u8(file) + MAGIC,
                                                 key.bytes().data()) != 0)
    return tl::unexpected(SealError::WrongKey);
  return std::pair{std::move(plain), first_form};
}

tl::expected<void, SealError> named_as(const Batch& batch, std::string_view household,
                                       std::string_view device, std::uint64_t seq) {
  if (batch.household != household || batch.device != device || batch.seq != seq)
    return tl::unexpected(SealError::Mismatch);
  return {};
}

}  // namespace

tl::expected<Opened, SealError> open_in_pieces(std::string_view file, std::string_view household,
                                               std::string_view device, std::uint64_t seq,
                                               const HouseholdKey& key, const VerifyingKey& writer,
                                               std::size_t ops_each, std::size_t whole_up_to,
                                               TextBytes bounds) {
  auto plain = unsealed(file, household, device, seq, key, writer);
  if (!plain) return tl::unexpected(plain.error());
  Opened out;
  out.bounds = bounds;
  if (plain->second) {
    auto batch = parse_batch(plain->first);
    if (!batch) return tl::unexpected(SealError::Mismatch);
    out.head = std::move(*batch);
  } else {
    bool too_long = false;
    auto text = fin_core::zlib::inflate_at_most(plain->first, kMaxBatchText, &too_long);
    if (too_long) return tl::unexpected(SealError::TooLarge);
    if (!text) return tl::unexpected(SealError::Mismatch);
    fin_core::compute::release(plain->first);
    if (text->size() <= whole_up_to) {
      auto batch = parse_wire(*text, bounds);
      if (!batch) return tl::unexpected(SealError::Mismatch);
      out.head = std::move(*batch);
    } else {
      auto outline = detail::outline_wire(*text, ops_each);
      if (!outline) return tl::unexpected(SealError::Mismatch);
      out.head = std::move(outline->head);
      out.pieces = std::move(outline->pieces);
      out.ops = outline->ops;
      out.text = std::move(*text);
      for (std::size_t k = 0; k < out.pieces.size(); ++k)
        if (!piece_ops(out, k)) return tl::unexpected(SealError::Mismatch);
    }
  }
  if (auto named = named_as(out.head, household, device, seq); !named)
    return tl::unexpected(named.error());
  if (out.pieces.empty()) out.ops = out.head.ops.size();
  return out;
}

tl::expected<std::vector<op::Op>, SealError> piece_ops(const Opened& opened, std::size_t k) {
  const auto [from, to] = opened.pieces.at(k);
  auto ops = detail::read_wire_rows(std::string_view(opened.text).substr(from, to - from),
                                    opened.head.device, opened.bounds);
  if (!ops) return tl::unexpected(SealError::Mismatch);
  return std::move(*ops);
}

tl::expected<Batch, SealError> open(std::string_view file, std::string_view household,
                                    std::string_view device, std::uint64_t seq,
                                    const HouseholdKey& key, const VerifyingKey& writer) {
  // Every text within the cap is read whole.
  auto opened =
      open_in_pieces(file, household, device, seq, key, writer, kMaxBatchText, kMaxBatchText);
  if (!opened) return tl::unexpected(opened.error());
  return std::move(opened->head);
}

std::size_t drop_foreign_stamps(std::vector<op::Op>& ops, std::string_view device) {
  const auto before = ops.size();
  std::erase_if(ops, [&](const op::Op& op) { return op.at.dev != device; });
  return before - ops.size();
}

std::size_t drop_foreign_stamps(Batch& batch) {
  return drop_foreign_stamps(batch.ops, batch.device);
}

}  // namespace fin_sync::seal
