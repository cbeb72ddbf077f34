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
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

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

// How much of each text in an operation's value is read, by the operation's table and field: a
// longer text (or member name) is cut to that many bytes, never inside a character, as it is
// read, and is never held whole; the rest of it is only checked. npos reads it whole. Anyone who
// can seal the household's files can write a text of a gigabyte.
using TextBytes = std::size_t (*)(std::string_view table, std::string_view field);

// The compact form "MCH2" files carry: {"schema","household","device","seq","rows","read"}.
// "rows" holds runs of operations on one row, in batch order: [table, gid, [op, ...]]. An
// operation is [field, value, ms, n], a delete's field being null; the stamp's device follows
// when it is not the batch's device, and after it the base's ms, n and device when there is a
// base. An operation of another schema goes whole, as its JSON object.
std::string wire_text(const Batch& batch);
// The same with `head`'s schema, household, device, seq and cursors around any operations.
std::string wire_text(const Batch& head, std::span<const op::Op> ops);
[[nodiscard]] tl::expected<Batch, std::string> parse_wire(std::string_view text,
                                                          TextBytes bounds = nullptr);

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

// Why a file was refused.
enum class SealError { NotAChangeFile, BadSignature, WrongKey, Mismatch, TooLarge };
// "not a Marlow change file", "signature doesn't match the partner's device", "can't be opened
// with this household's key", "contents don't match the file's name", "contents are larger
// than a change file can hold".
std::string_view error_text(SealError error);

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

// A file opened for its operations to be read a piece at a time: a first exchange written as one
// file may hold tens of millions, far more than need be held at once. A small text is read
// whole into `head.ops` and has no pieces.
struct Opened {
  Batch head;        // every operation when `pieces` is empty, else none
  std::string text;  // the unpacked text the pieces are cut from
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // byte ranges of whole rows
  std::size_t ops = 0;                                      // in all
  TextBytes bounds = nullptr;                               // what the pieces are read with
};
// Texts up to this size are read whole: a cycle's own changes, not a first exchange's part.
inline constexpr std::size_t kWholeText = std::size_t{8} << 20;
// As `open`, with the operations of a larger text in pieces of about `ops_each`, and their texts
// read as `bounds` says. Every piece is read once here, so a file that does not read is refused
// before any of it is applied.
[[nodiscard]] tl::expected<Opened, SealError> open_in_pieces(
    std::string_view file, std::string_view household, std::string_view device, std::uint64_t seq,
    const HouseholdKey& key, const VerifyingKey& writer, std::size_t ops_each,
    std::size_t whole_up_to = kWholeText, TextBytes bounds = nullptr);
// The operations of piece `k`.
[[nodiscard]] tl::expected<std::vector<op::Op>, SealError> piece_ops(const Opened& opened,
                                                                     std::size_t k);

// A change file carries only its writer's own changes: drops every operation whose stamp names
// another device than the batch's, and answers how many were dropped, so one partner cannot pass
// its writes off as another's. (Snapshots may carry any member's stamps; they are not filtered.)
std::size_t drop_foreign_stamps(Batch& batch);
// The same over operations of a batch written by `device`.
std::size_t drop_foreign_stamps(std::vector<op::Op>& ops, std::string_view device);

}  // namespace fin_sync::seal
