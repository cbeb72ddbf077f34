// fin_sync/seal.hpp: change and snapshot files. A file holds one batch of operations, encrypted
// with the household key (XChaCha20-Poly1305) and signed with the writing device's Ed25519 key.
//
// Layout: the magic, a 24-byte nonce, the ciphertext with its 16-byte tag, and a 64-byte
// signature over everything before it: the plaintext's length plus 108 bytes.
//   "MCH2" (written today): the plaintext is the batch's compact form (`wire_text`) as one zlib
//     stream. The additional data binds it to the household (a snapshot to `snapshot_household`,
//     so one is never taken for a change file); the writer and the number are inside, so a file
//     given another number or put into another device's folder opens to contents that don't
//     match its name.
//   "MCH1" (still read): the plaintext is the batch's JSON, and the additional data binds
//     household, writer and number, so a moved file does not decrypt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json_bounded.hpp"
#include "fin_sync/keys.hpp"
#include "fin_sync/op.hpp"

namespace fin_sync::seal {

using keys::HouseholdKey;
using keys::SigningKey;
using keys::VerifyingKey;

// The smallest file: magic, nonce, tag and signature around nothing.
inline constexpr std::size_t kMinFileSize = 108;
// The most a batch's text may take once unpacked: a writer splits its operations over several
// change files to stay below it, and a reader refuses anything larger.
inline constexpr std::size_t kMaxBatchText = std::size_t{1} << 30;
// The most a change or snapshot file can take: the packed text (zlib never adds more than a
// thousandth to incompressible data) with the frame around it.
inline constexpr std::size_t kMaxFileBytes = kMaxBatchText + (kMaxBatchText >> 10) + (64 << 10);

struct Batch {
  std::uint32_t schema = 1;
  std::string household;  // the household id, or `snapshot_household` of it
  std::string device;     // the writer's device id
  std::uint64_t seq = 0;  // the file's number in the writer's folder
  std::vector<op::Op> ops;
  // The writer's read cursors: per partner device id, the highest of that partner's change
  // files the writer has applied.
  std::map<std::string, std::uint64_t> read;

  // Schema 1, no read cursors.
  static Batch make(std::string household, std::string device, std::uint64_t seq,
                    std::vector<op::Op> ops);
  bool operator==(const Batch&) const = default;
};

// JSON form: {"schema","household","device","seq","ops","read"}, always all six in that order,
// "read" keyed in byte order. Reading needs all but "read" (missing: no cursors).
std::string batch_text(const Batch& batch);
[[nodiscard]] tl::expected<Batch, std::string> parse_batch(std::string_view text);

// Why a file was refused.
enum class SealError {
  NotAChangeFile,
  BadSignature,
  WrongKey,
  Mismatch,
  TooLarge,
  Unpacking,
  NotJson,
  NotUtf8,
  Repeated,
  LargeNumber,
  Malformed,
  LongTable,
  LongId,
  LongField,
  LongDevice,
  LargeAmount,
  NotCents,
  LongSplit,
  LongSetting
};
// "not a Marlow change file", "signature doesn't match the partner's device", "can't be opened
// with this household's key", "contents don't match the file's name" (its head names another
// household, device or number), "contents are larger than a change file can hold"; what is
// wrong with the text: "its contents can't be unpacked", "its contents aren't valid JSON", "it
// holds text that isn't valid UTF-8", "it gives one member twice in an object", "it holds a
// number too large to read", "its contents aren't set out as Marlow writes them"; and past
// `ReadBounds`: "it names a table longer than any Marlow writes", "it names a row by an id
// longer than any Marlow writes", "it names a field longer than any Marlow writes", "it names a
// device by an id longer than any Marlow writes", "it holds an amount larger than any Marlow
// keeps", "it holds an amount that isn't a whole number of cents", "it splits a line into more
// parts than Marlow keeps", "it makes a setting larger than any Marlow keeps".
std::string_view error_text(SealError error);

// How one field's value is read: within `value`; and for a field whose text holds JSON (a
// setting's whole text, a document's fields), that JSON read within `inner` as the text is, the
// text kept as it is when it is within `raw_bytes` and nothing of it had to be left out, else
// written again from what was kept (or, when it is no JSON, its first `raw_bytes`). A value its
// bounds would shorten refuses the file with `past_bounds` when that is set: a value that is kept
// whole or not at all. `hold`, when set, holds a list or object read (for a text, the JSON in it)
// to what the books keep of it in terms the bounds cannot count, answering whether any of it had
// to go; that counts as shortened.
struct FieldBounds {
  FieldBounds() = default;
  FieldBounds(fin_core::json::Bounds v) : value(v) {}  // NOLINT(google-explicit-constructor)
  FieldBounds(fin_core::json::Bounds v, fin_core::json::Bounds json, std::size_t raw)
      : value(v), inner(json), raw_bytes(raw) {}

  fin_core::json::Bounds value;
  std::optional<fin_core::json::Bounds> inner;
  std::size_t raw_bytes = 0;
  std::optional<SealError> past_bounds;
  bool (*hold)(fin_core::json::Json& value) = nullptr;
};

// What a reader checks of each operation as a file is first read, beyond its names and its
// values' bounds: what the books could not hold of it. One is made for each reading, so it may
// count what the file held before.
class OpCheck {
 public:
  virtual ~OpCheck() = default;
  // Why the file is refused for this operation (read within its bounds), or none.
  virtual std::optional<SealError> check(const op::Op& op) = 0;
};

// How a partner's file is read, since anyone who can seal the household's files can write a text
// of a gibibyte anywhere in one: a table's name, a row's id, a field's name or a device's id
// longer than these refuses the file, read cursors past `cursors` are read and left, and each
// operation's value is kept within its field's bounds as it is read (its texts cut, its lists and
// objects shortened), never held whole.
struct ReadBounds {
  std::size_t table_bytes = 0;
  std::size_t id_bytes = 0;
  std::size_t field_bytes = 0;
  std::size_t device_bytes = 32;  // a device id (folder::valid_device)
  // A household's roster file holds at most 64 KiB, and each member there at least its 64-digit
  // key: no household has more computers than this.
  std::size_t cursors = 1024;
  FieldBounds (*value)(std::string_view table, std::string_view field) = nullptr;
  // What a value is read within when it comes before its table and field (the first form's
  // operation objects may set their members out in any order); it is then read again within
  // its field's bounds.
  fin_core::json::Bounds widest;
  // Makes the check of a reading; none checks nothing more.
  std::unique_ptr<OpCheck> (*checks)() = nullptr;
};

// The compact form "MCH2" files carry: {"schema","household","device","seq","rows","read"}.
// "rows" holds runs of operations on one row, in batch order: [table, gid, [op, ...]]. An
// operation is [field, value, ms, n], a delete's field being null; the stamp's device follows
// when it is not the batch's device, and after it the base's ms, n and device when there is a
// base. An operation of another schema goes whole, as its JSON object.
std::string wire_text(const Batch& batch);
// The same with `head`'s schema, household, device, seq and cursors around any operations.
std::string wire_text(const Batch& head, std::span<const op::Op> ops);
[[nodiscard]] tl::expected<Batch, std::string> parse_wire(std::string_view text,
                                                          const ReadBounds* bounds = nullptr);

// The compact text of a batch too large to hold as operations, written a run of them at a time.
// A run should end where a row does: a row cut between two runs reads as two rows of one gid.
class WireWriter {
 public:
  explicit WireWriter(const Batch& head);
  void add(std::span<const op::Op> ops);
  // The whole text; the writer is spent.
  std::string finish();

 private:
  std::string out_;
  std::string device_;
  std::map<std::string, std::uint64_t> read_;
  bool first_ = true;
};

// How many of a file's first bytes tell whether it may be a change file at all.
inline constexpr std::size_t kHeadBytes = 4;
// Whether a file of `size` bytes that begins with `head` may be a change or snapshot file: the
// first check of `open`, which a reader makes on the head alone before it reads the rest, so
// that a stranger's large file costs no more than its head.
bool may_be_change_file(std::string_view head, std::uint64_t size);

// The household text snapshots are bound to: the id followed by "#snapshot".
std::string snapshot_household(std::string_view household);

// The additional data of an "MCH1" file: the first change-file label, household, device and
// number in decimal, joined by "|".
std::string additional_data(std::string_view household, std::string_view device, std::uint64_t seq);
// The additional data of an "MCH2" file: today's change-file label, "|" and the household.
std::string additional_data_v2(std::string_view household);

// The bytes of the "MCH2" file for `batch`, bound to its own household.
std::string seal(const Batch& batch, const HouseholdKey& key, const SigningKey& signer);
// The same around a plaintext of the caller's (the text to pack), for tests of what readers
// refuse.
std::string seal_text(std::string_view text, std::string_view household, const HouseholdKey& key,
                      const SigningKey& signer);

// The batch of a file (either form) that the expected partner signed for exactly this
// household, device and number; else the first check that failed: magic and size, signature,
// decryption, unpacking, contents.
[[nodiscard]] tl::expected<Batch, SealError> open(std::string_view file, std::string_view household,
                                                  std::string_view device, std::uint64_t seq,
                                                  const HouseholdKey& key,
                                                  const VerifyingKey& writer);

// What `next_piece` reads from.
struct Unread;

// A file opened for its operations to be read a piece at a time: a first exchange written as one
// file may hold tens of millions, far more than need be held at once. Operations that fit in
// one piece are read whole into `head.ops`.
struct Opened {
  Batch head;                    // every operation when `pieces` is 0, else none
  std::size_t pieces = 0;        // how many pieces `next_piece` hands out
  std::size_t ops = 0;           // operations in all
  std::size_t shortened = 0;     // values whose lists or objects were shortened to their bounds
  std::unique_ptr<Unread> rest;  // the file's text, where the next piece is read from

  Opened();
  Opened(Opened&&) noexcept;
  Opened& operator=(Opened&&) noexcept;
  ~Opened();
};
// Held at once: about 150,000 operations, and never more than this of their memory.
inline constexpr std::size_t kPieceBytes = std::size_t{64} << 20;
// As `open`, the file's bytes taken over: verified, decrypted where they are, and its text
// unpacked and read as it comes, so that no second copy of it is ever held. Operations past one
// piece (about `ops_each`, and at most kPieceBytes of memory; a row is cut only when larger
// alone) come through `next_piece`, read as `bounds` says (which must outlive the pieces). Every
// operation is read once here, so a file that does not read is refused before any of it is
// applied.
[[nodiscard]] tl::expected<Opened, SealError> open_in_pieces(
    std::string file, std::string_view household, std::string_view device, std::uint64_t seq,
    const HouseholdKey& key, const VerifyingKey& writer, std::size_t ops_each,
    const ReadBounds* bounds = nullptr);
// The operations of the next piece, in order; none once every piece was handed out.
[[nodiscard]] tl::expected<std::vector<op::Op>, SealError> next_piece(Opened& opened);

// A change file carries only its writer's own changes: drops every operation whose stamp names
// another device than the batch's, and answers how many were dropped, so one partner cannot pass
// its writes off as another's. (Snapshots may carry any member's stamps; they are not filtered.)
std::size_t drop_foreign_stamps(Batch& batch);
// The same over operations of a batch written by `device`.
std::size_t drop_foreign_stamps(std::vector<op::Op>& ops, std::string_view device);

}  // namespace fin_sync::seal
