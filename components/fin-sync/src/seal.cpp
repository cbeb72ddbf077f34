// seal.cpp: sealing and opening change and snapshot files.
#include "fin_sync/seal.hpp"

#include <algorithm>
#include <limits>
#include <optional>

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

// Turns a batch of operations into a signed, encrypted change file and reads such files back.
// Sealing writes the compact text, deflates it, encrypts it and signs the result. Opening checks
// the signature, decrypts in place, then streams the text through a BatchReader and compares its
// head with the household, device and seq expected. A file too large for one piece is read twice:
// open_within checks it all and notes the piece sizes, then next_piece reads the kept text again,
// piece by piece. The magic tells plain JSON files from packed compact ones.
constexpr std::size_t MAGIC = 4;
constexpr std::size_t NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;  // 24
constexpr std::size_t TAG = crypto_aead_xchacha20poly1305_ietf_ABYTES;       // 16
constexpr std::size_t SIG = crypto_sign_BYTES;                               // 64
// 4 + 24 + 16 + 64 = 108 bytes, a file with an empty plaintext. unseal_in_place subtracts these
// parts from the file's size, so the minimum checked there must cover them.
static_assert(MAGIC + NONCE + TAG + SIG == kMinFileSize);
static_assert(kMaxFileBytes <= folder::kMaxChangeFileBytes);

const unsigned char* u8(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* u8(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

// Binds a first-form file to its household, device and seq: if any of them differs from the one it
// was sealed with, decryption fails.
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

// Binds the household alone, so a packed file decrypts whatever device and seq are expected;
// named_as compares those later.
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

// Closes both the cursor map and the object that head_text opened, so it must be written last. A
// cursor of 7 for d1 gives ,"read":{"d1":7}} and an empty map gives ,"read":{}}. The map's order
// keeps the text the same for the same cursors.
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

namespace {

// A whole text read into its batch.
tl::expected<Batch, detail::Fault> read_whole(fin_core::TextSource& text,
                                              detail::BatchReader::Form form,
                                              const ReadBounds* bounds) {
  detail::BatchReader reader(text, form, bounds);
  std::vector<op::Op> ops;
  // Places in ops whose stamp named no device. The head is taken after the loop, so the batch's
  // device is filled in then.
  std::vector<std::size_t> implicit;
  while (true) {
    bool no_device = false;
    op::Op op;
    auto more = reader.next(op, nullptr, &no_device);
    if (!more) return tl::unexpected(std::move(more.error()));
    if (!*more) break;
    if (no_device) implicit.push_back(ops.size());
    ops.push_back(std::move(op));
  }
  Batch batch = reader.head();
  for (const std::size_t i : implicit) ops[i].at.dev = batch.device;
  batch.ops = std::move(ops);
  return batch;
}

}  // namespace

tl::expected<Batch, std::string> parse_batch(std::string_view text) {
  fin_core::WholeText whole(text);
  return read_whole(whole, detail::BatchReader::Form::Json, nullptr).map_error([](detail::Fault f) {
    return std::move(f.text);
  });
}

namespace {

// Leaves out the stamp's device; append_wire_op decides whether that has to be written.
void append_stamp(std::string& out, const clock::Hlc& at) {
  out += std::to_string(at.ms);
  out += ',';
  out += std::to_string(at.n);
}

// Writes field, value, ms and n, then the stamp's device where needed, then the base. In a batch
// from d1, a set stamped by d1 can be as short as ["memo","hi",5,0]; stamped by d2 it becomes
// ["memo","hi",5,0,"d2"].
void append_wire_op(std::string& out, const op::Op& op, std::string_view device) {
  // The array form has no room for a schema, so any schema other than 1 goes out as a full object.
  if (op.schema != 1) return op::append_op(out, op);
  out += '[';
  // null in the field's place marks a delete, which keeps it apart from a set whose field is an
  // empty string.
  if (op.kind == op::OpKind::Delete)
    out += "null";
  else
    json::append_string(out, op.field);
  out += ',';
  json::append(out, op.value);
  out += ',';
  append_stamp(out, op.at);
  // With a base the device is written even when it is the batch's own, so the base starts at the
  // sixth element each time. The array then has 4, 5 or 8 elements, and its length tells which
  // parts it holds.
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

// Starts the text as far as the opening of the rows. add may then be called any number of times,
// and finish once at the end. The head's own ops aren't written.
WireWriter::WireWriter(const Batch& head)
    : out_(head_text(head)), device_(head.device), read_(head.read) {
  detail::key(out_, "rows");
  out_ += '[';
}

// The text is moved out, so the writer can't be used again afterwards.
std::string WireWriter::finish() {
  out_ += ']';
  append_cursors(out_, read_);
  return std::move(out_);
}

// The batch supplies the head and the cursors; its own ops are passed over in favour of the span.
std::string wire_text(const Batch& batch, std::span<const op::Op> ops) {
  WireWriter writer(batch);
  writer.add(ops);
  return writer.finish();
}

// Puts neighbouring operations on the same row into one group, [table, gid, [operations]]. Nothing
// is sorted, so the order is kept: rows A, A, B, A give three groups. A row split between two
// calls also gets a group in each.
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
    // Moves the outer index itself past the group; j just marks its start for the commas. The
    // first operation matches its own row, so each turn of the outer loop advances by at least
    // one.
    for (std::size_t j = i; i < ops.size() && ops[i].table == row.table && ops[i].gid == row.gid;
         ++i) {
      if (i != j) out += ',';
      append_wire_op(out, ops[i], device_);
    }
    out += "]]";
  }
}

tl::expected<Batch, std::string> parse_wire(std::string_view text, const ReadBounds* bounds) {
  fin_core::WholeText whole(text);
  return read_whole(whole, detail::BatchReader::Form::Compact, bounds)
      .map_error([](detail::Fault f) { return std::move(f.text); });
}

// Needs no key and no more than the file's first 4 bytes, so `head` may be just the beginning
// while `size` is that of the whole file.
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
    case SealError::Unpacking:
      return "its contents can't be unpacked";
    case SealError::NotJson:
      return "its contents aren't valid JSON";
    case SealError::NotUtf8:
      return "it holds text that isn't valid UTF-8";
    case SealError::Repeated:
      return "it gives one member twice in an object";
    case SealError::LargeNumber:
      return "it holds a number too large to read";
    case SealError::Malformed:
      return "its contents aren't set out as Marlow writes them";
    case SealError::LongTable:
      return "it names a table longer than any Marlow writes";
    case SealError::LongId:
      return "it names a row by an id longer than any Marlow writes";
    case SealError::LongField:
      return "it names a field longer than any Marlow writes";
    case SealError::LongDevice:
      return "it names a device by an id longer than any Marlow writes";
    case SealError::LargeAmount:
      return "it holds an amount larger than any Marlow keeps";
    case SealError::NotCents:
      return "it holds an amount that isn't a whole number of cents";
    case SealError::LongSplit:
      return "it splits a line into more parts than Marlow keeps";
    case SealError::LongSetting:
      return "it makes a setting larger than any Marlow keeps";
  }
  return "not a Marlow change file";
}

// The household is part of the associated data, so a file sealed under this name doesn't decrypt
// under the plain household's name, nor the other way round.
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
  // Signing comes last and covers the magic, nonce, ciphertext and tag, so a reader can check a
  // file before decrypting it.
  const auto signature = signer.sign(file);
  file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return file;
}

std::string seal(const Batch& batch, const HouseholdKey& key, const SigningKey& signer) {
  return seal_text(wire_text(batch), batch.household, key, signer);
}

namespace {

// Where a file's plaintext lies once it is decrypted in place, and whether it is the first form.
struct Plain {
  // Kept as an offset, not a pointer, so the view is taken afresh from wherever the file's string
  // then lies.
  std::size_t from = 0;
  std::size_t size = 0;
  bool first_form = false;
};

// Verifies a file (either form) against the expected partner's key and decrypts it where it lies
// (the cipher allows its plaintext over its ciphertext); else the check that failed.
tl::expected<Plain, SealError> unseal_in_place(std::string& file, std::string_view household,
                                               std::string_view device, std::uint64_t seq,
                                               const HouseholdKey& key,
                                               const VerifyingKey& writer) {
  // Also ensures the file has at least 108 bytes, on which the subtractions below depend.
  if (!may_be_change_file(file, file.size())) return tl::unexpected(SealError::NotAChangeFile);
  const bool first_form = std::string_view(file).substr(0, MAGIC) == labels::kChangeMagicV1;
  const std::string_view signed_part = std::string_view(file).substr(0, file.size() - SIG);
  const auto* signature = u8(std::string_view(file)) + signed_part.size();
  // An Ed25519 signature's scalar half is below 2^253: the top three bits are clear.
  if ((signature[SIG - 1] & 0xE0) != 0) return tl::unexpected(SealError::NotAChangeFile);
  // This has to come before decryption, which overwrites the very bytes the signature covers.
  if (!writer.verify(signed_part, std::span<const std::uint8_t>(signature, SIG)))
    return tl::unexpected(SealError::BadSignature);
  const std::string ad =
      first_form ? additional_data(household, device, seq) : additional_data_v2(household);
  // The ciphertext with its tag. In a file of 1000 bytes that is 1000 - 64 - 4 - 24 = 908, which
  // decrypts to 892 bytes of plaintext.
  const std::size_t sealed = signed_part.size() - MAGIC - NONCE;
  unsigned char* text = u8(file) + MAGIC + NONCE;
  unsigned long long plain_size = 0;
  detail::sodium_ready();
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(text, &plain_size, nullptr, text, sealed, u8(ad),
                                                 ad.size(), u8(file) + MAGIC,
                                                 key.bytes().data()) != 0)
    return tl::unexpected(SealError::WrongKey);
  return Plain{MAGIC + NONCE, static_cast<std::size_t>(plain_size), first_form};
}

// The one place where the household, device and seq written in the text are compared with those
// the caller expects.
tl::expected<void, SealError> named_as(const Batch& batch, std::string_view household,
                                       std::string_view device, std::uint64_t seq) {
  if (batch.household != household || batch.device != device || batch.seq != seq)
    return tl::unexpected(SealError::Mismatch);
  return {};
}

// What an operation holds in memory, about: itself, its texts past their own room, and its
// value's parts.
std::size_t held_by(const op::Op& op, const fin_core::json::Kept& kept) {
  constexpr std::size_t kInPlace = 15;  // what a text holds without memory of its own
  constexpr std::size_t kPerValue = 64;
  // A text of 15 characters counts as 0; one of 16 counts as 17, with its closing null.
  const auto own = [](const std::string& s) { return s.size() > kInPlace ? s.size() + 1 : 0; };
  return sizeof(op::Op) + own(op.table) + own(op.gid) + own(op.field) + own(op.at.dev) +
         kept.values * kPerValue + kept.bytes;
}

// Cuts a file's operations into pieces as they are read: whole rows (a row's operations one after
// another) while they fit, a row larger alone in pieces of its own.
class Pieces {
 public:
  // A limit of 0 operations is raised to 1.
  Pieces(std::size_t ops_each, std::size_t bytes_each)
      : ops_each_(std::max<std::size_t>(ops_each, 1)), bytes_each_(bytes_each) {}
  // Operations must come in file order. With 3 operations to a piece, two rows of 2 make pieces of
  // 2 and 2, since the second row would not fit beside the first. A single row of 7 makes 3, 3 and
  // 1, and its last part may share a piece with the row after it.
  void add(const op::Op& op, std::size_t bytes) {
    // placed_ counts here too: when a row's operations have just gone out as a piece, row_ops_ is
    // 0, but the next operation may still belong to that row.
    if (row_ops_ + placed_ != 0 && (op.table != table_ || op.gid != gid_)) end_row();
    if (row_ops_ == 0 && placed_ == 0) {
      table_ = op.table;
      gid_ = op.gid;
    }
    ++row_ops_;
    row_bytes_ += bytes;
    // The row fills a piece by itself. Earlier rows are closed off first, so the sizes stay in
    // file order. One operation over the byte limit becomes a piece of its own.
    if (row_ops_ >= ops_each_ || row_bytes_ >= bytes_each_) {
      close();
      sizes_.push_back(row_ops_);
      placed_ += row_ops_;
      row_ops_ = row_bytes_ = 0;
    }
  }
  // The number of operations in each piece.
  std::vector<std::size_t> finish() {
    end_row();
    close();
    return std::move(sizes_);
  }
  // Whether a piece was closed: the operations are more than one.
  bool more_than_one() const { return !sizes_.empty(); }

 private:
  void end_row() {
    // Closes the piece before the finished row would overfill it, so that the row starts the next
    // one whole. A piece may be filled exactly to its limit.
    if (row_ops_ != 0 && piece_ops_ != 0 &&
        (piece_ops_ + row_ops_ > ops_each_ || piece_bytes_ + row_bytes_ > bytes_each_))
      close();
    piece_ops_ += row_ops_;
    piece_bytes_ += row_bytes_;
    row_ops_ = row_bytes_ = placed_ = 0;
  }
  void close() {
    if (piece_ops_ == 0) return;
    sizes_.push_back(piece_ops_);
    piece_ops_ = piece_bytes_ = 0;
  }

  std::size_t ops_each_, bytes_each_;
  std::vector<std::size_t> sizes_;
  // Totals of the open piece, made up of rows already ended; the current row is counted separately
  // below until end_row adds it.
  std::size_t piece_ops_ = 0, piece_bytes_ = 0;
  std::size_t row_ops_ = 0, row_bytes_ = 0, placed_ = 0;  // placed: of this row, in pieces
  std::string table_, gid_;
};

}  // namespace

// A file's decrypted text and what reads it again, a piece at a time.
struct Unread {
  std::string file;
  Plain plain;
  // Not owned. next_piece reads with these bounds again, so they must outlive the Opened that
  // holds this.
  const ReadBounds* bounds = nullptr;
  // How many operations each piece has, as counted by the first read; `next` is the index of the
  // piece to hand out next.
  std::vector<std::size_t> sizes;
  std::size_t next = 0;
  // The device from the checked head, given to the second reader at its start, so next_piece has
  // no stamps to fill in afterwards.
  std::string writer;
  // The order of declaration matters: members are destroyed in reverse, so the reader goes before
  // the text it reads and the text before the file it views.
  std::unique_ptr<fin_core::TextSource> text;
  std::unique_ptr<detail::BatchReader> reader;

  std::string_view plaintext() const {
    return std::string_view(file).substr(plain.from, plain.size);
  }
  // The text from its start, unpacked as it is read when packed.
  std::unique_ptr<fin_core::TextSource> source() const {
    if (plain.first_form) return std::make_unique<fin_core::WholeText>(plaintext());
    return std::make_unique<fin_core::zlib::Inflater>(plaintext(), kMaxBatchText);
  }
  detail::BatchReader::Form form() const {
    return plain.first_form ? detail::BatchReader::Form::Json : detail::BatchReader::Form::Compact;
  }
};

// These are defined here because Unread must be a complete type wherever the pointer to it may be
// destroyed.
Opened::Opened() = default;
Opened::Opened(Opened&&) noexcept = default;
Opened& Opened::operator=(Opened&&) noexcept = default;
Opened::~Opened() = default;

namespace {

tl::expected<Opened, SealError> open_within(std::string file, std::string_view household,
                                            std::string_view device, std::uint64_t seq,
                                            const HouseholdKey& key, const VerifyingKey& writer,
                                            std::size_t ops_each, std::size_t bytes_each,
                                            const ReadBounds* bounds) {
  // Held on the heap, so the file's bytes stay where they are when the Opened is moved, and the
  // views that next_piece's text source keeps into them remain valid.
  auto rest = std::make_unique<Unread>();
  rest->file = std::move(file);
  auto plain = unseal_in_place(rest->file, household, device, seq, key, writer);
  if (!plain) return tl::unexpected(plain.error());
  rest->plain = *plain;
  rest->bounds = bounds;
  const auto text = rest->source();
  detail::BatchReader reader(*text, rest->form(), bounds);
  // A why for the text as the unpacking saw it: past its room, or broken, before any fault of
  // the reader's (which then only met its end); once read to its end, a stream not ended too.
  const auto unpacked = [&](bool read_all) -> std::optional<SealError> {
    // First-form text isn't packed and has no unpacking state. Returning here also makes the cast
    // below right, as any other text comes from an Inflater.
    if (plain->first_form) return std::nullopt;
    using State = fin_core::zlib::Inflater::State;
    const auto state = static_cast<const fin_core::zlib::Inflater&>(*text).state();
    if (state == State::TooLong) return SealError::TooLarge;
    if (state == State::Broken || (read_all && state != State::Whole)) return SealError::Unpacking;
    return std::nullopt;
  };
  Opened out;
  Pieces pieces(ops_each, bytes_each);
  std::vector<op::Op> held;  // while the operations may fit in one piece
  std::vector<std::size_t> implicit;
  bool in_pieces = false;
  std::size_t ops = 0;
  op::Op op;  // read into again and again, once the operations go in pieces
  while (true) {
    fin_core::json::Kept kept;
    bool no_device = false;
    auto more = reader.next(op, &kept, &no_device);
    if (!more) {
      if (const auto why = unpacked(false)) return tl::unexpected(*why);
      return tl::unexpected(more.error().why);
    }
    if (!*more) break;
    ++ops;
    // Counts operations, so one that lost several parts still adds 1.
    if (kept.dropped) ++out.shortened;
    // Must come before `op` is moved into `held`, because both the measuring and the row
    // comparison read its texts.
    pieces.add(op, held_by(op, kept));
    if (in_pieces || pieces.more_than_one()) {
      // Once a piece has closed, the operations held so far are freed, and the rest of the loop
      // just checks and counts; next_piece will read them all again. If the piece closed on the
      // very last operation, the file has a single piece but still goes this way.
      if (!in_pieces) fin_core::compute::release(held);
      in_pieces = true;
      continue;
    }
    if (no_device) implicit.push_back(held.size());
    held.push_back(std::move(op));
  }
  // Asked again after a good read, because the reader may have all it needs from a packed stream
  // that never came to its proper end.
  if (const auto why = unpacked(true)) return tl::unexpected(*why);
  if (reader.head_cut()) return tl::unexpected(SealError::Mismatch);
  out.head = reader.head();
  if (auto named = named_as(out.head, household, device, seq); !named)
    return tl::unexpected(named.error());
  out.ops = ops;
  auto sizes = pieces.finish();
  // A file that fits comes back complete in head.ops with `rest` left empty, so next_piece has
  // nothing to give for it.
  if (!in_pieces) {
    for (const std::size_t i : implicit) held[i].at.dev = out.head.device;
    out.head.ops = std::move(held);
    return out;
  }
  // Reached once the whole text has been read and its head matched, so no piece is handed out from
  // a file that fails later on.
  rest->sizes = std::move(sizes);
  rest->writer = out.head.device;
  out.pieces = rest->sizes.size();
  out.rest = std::move(rest);
  return out;
}

}  // namespace

tl::expected<Opened, SealError> open_in_pieces(std::string file, std::string_view household,
                                               std::string_view device, std::uint64_t seq,
                                               const HouseholdKey& key, const VerifyingKey& writer,
                                               std::size_t ops_each, const ReadBounds* bounds) {
  return open_within(std::move(file), household, device, seq, key, writer, ops_each, kPieceBytes,
                     bounds);
}

// Hands out the pieces in file order, one for each call. An empty list means there are no more, or
// that the file came whole in head.ops.
tl::expected<std::vector<op::Op>, SealError> next_piece(Opened& opened) {
  Unread* rest = opened.rest.get();
  if (rest == nullptr || rest->next == rest->sizes.size()) return std::vector<op::Op>();
  // Made on the first call and kept, so each later call goes on where the last one stopped.
  if (!rest->reader) {
    rest->text = rest->source();
    rest->reader = std::make_unique<detail::BatchReader>(*rest->text, rest->form(), rest->bounds,
                                                         rest->writer);
  }
  const std::size_t size = rest->sizes[rest->next++];
  std::vector<op::Op> ops(size);
  for (auto& op : ops) {
    auto more = rest->reader->next(op);
    // Read whole before, the text reads the same again.
    if (!more || !*more) return tl::unexpected(SealError::Mismatch);
  }
  if (rest->next == rest->sizes.size()) {
    // All read: the file's bytes go before the last piece is applied.
    rest->reader.reset();
    // Goes after the reader that uses it and before the file it looks into.
    rest->text.reset();
    fin_core::compute::release(rest->file);
  }
  return ops;
}

// Works on a copy, as decryption writes over the file. With both limits at the largest value no
// piece closes, so the operations all arrive in the head.
tl::expected<Batch, SealError> open(std::string_view file, std::string_view household,
                                    std::string_view device, std::uint64_t seq,
                                    const HouseholdKey& key, const VerifyingKey& writer) {
  // Read whole, however large.
  auto opened = open_within(std::string(file), household, device, seq, key, writer,
                            std::numeric_limits<std::size_t>::max(),
                            std::numeric_limits<std::size_t>::max(), nullptr);
  if (!opened) return tl::unexpected(opened.error());
  return std::move(opened->head);
}

// The order of those kept doesn't change. For stamps from d1, d2 and d1 with device d1, two stay
// and 1 is returned. The device of an operation's base isn't looked at.
std::size_t drop_foreign_stamps(std::vector<op::Op>& ops, std::string_view device) {
  const auto before = ops.size();
  std::erase_if(ops, [&](const op::Op& op) { return op.at.dev != device; });
  return before - ops.size();
}

std::size_t drop_foreign_stamps(Batch& batch) {
  return drop_foreign_stamps(batch.ops, batch.device);
}

}  // namespace fin_sync::seal
