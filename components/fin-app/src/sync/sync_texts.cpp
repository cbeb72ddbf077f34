// sync_texts.cpp: a partner's file read within what the books keep, and its texts kept as the
// books keep any outside text: plain, and no longer than the books' own limits. A member's file
// may carry a memo of a gigabyte, or a list of a hundred million one-letter tags: each value is
// bounded as the file is read, and kept to its limit before it is applied. What the books could
// not hold at all (an amount past any line's, a line's parts past what a person can make, a
// setting past its bound) refuses the file as it is first read.
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "fin_app/text_limits.hpp"
#include "fin_core/json.hpp"
#include "fin_core/money.hpp"
#include "fin_sync/settings.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync::detail {

using fin_sync::op::Op;

namespace {

using fin_sync::seal::SealError;
using text_limits::kName;
using text_limits::kNote;

bool is_id_field(std::string_view table, std::string_view field) {
  // A line's account and a document's line are named by their household ids.
  return (table == "txn" && field == "account") || (table == "document" && field == "txn");
}

// The books' bound on the texts of a field, in characters: a note's, a setting's, an id's, or
// a name's for every other field (a payee or a tag, or a day, an amount or a code, none of which
// comes near it).
std::size_t cap_of(std::string_view table, std::string_view field) {
  if (table == "setting" || (table == "txn" && field == "note")) return kNote;
  if (is_id_field(table, field)) return kIdBytes;
  return kName;
}

fin_sync::seal::FieldBounds value_bounds(std::string_view table, std::string_view field) {
  if (table == "setting") {
    // The whole text is one string of JSON; a field of it is a value whose texts are a note's.
    const auto setting = text_limits::read_bounds(kNote, text_limits::kSettingBytes);
    if (field.empty())
      return {fin_core::json::Bounds{text_limits::kSettingBytes, text_limits::kSettingBytes},
              setting, text_limits::kSettingBytes};
    return setting;
  }
  if (table == "txn" && field == "splits") {
    // A line's parts are kept whole or not at all.
    fin_sync::seal::FieldBounds splits = text_limits::read_bounds(kName, text_limits::kSplitsBytes);
    splits.past_bounds = SealError::LongSplit;
    return splits;
  }
  if (table == "document" && field == "fields") {
    fin_sync::seal::FieldBounds fields{
        fin_core::json::Bounds{text_limits::kFieldsBytes, text_limits::kFieldsBytes},
        text_limits::read_bounds(kName, text_limits::kFieldsBytes), text_limits::kFieldsBytes};
    // Their characters are held as they are read, so that what is left out is said once.
    fields.hold = &text_limits::keep_fields_within;
    return fields;
  }
  if (is_id_field(table, field)) return fin_core::json::Bounds{kIdBytes, kIdBytes};
  const std::size_t cap = cap_of(table, field);
  return text_limits::read_bounds(cap, text_limits::read_bytes(cap));
}

// Why an amount in cents (none, with `none_allowed`) is no amount the books keep: past any
// line's, or not a whole number of cents.
std::optional<SealError> amount_fault(const Json& value, bool none_allowed) {
  if (value.is_null()) return none_allowed ? std::nullopt : std::optional(SealError::NotCents);
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() > static_cast<std::uint64_t>(fin_core::money::kMaxLineCents)
               ? std::optional(SealError::LargeAmount)
               : std::nullopt;
  if (value.is_number_integer())
    return fin_core::money::within_line_limit(value.get<std::int64_t>())
               ? std::nullopt
               : std::optional(SealError::LargeAmount);
  if (value.is_number_float()) {
    // A number past 64 bits reads as a float.
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(fin_core::money::kMaxLineCents))
      return SealError::LargeAmount;
  }
  return SealError::NotCents;
}

// The amounts a partner's operations hold, held to what any line from outside is, and each
// setting's fields to the setting's bound once kept as they are applied: the partner's own
// books could not have made more, and a file that makes more is refused before any of it is
// applied, with the books never held for it.
class PartnerCheck final : public fin_sync::seal::OpCheck {
 public:
  std::optional<SealError> check(const Op& op) override {
    if (op.kind != fin_sync::op::OpKind::Set || op.schema != 1) return std::nullopt;
    if (op.table == "txn" && op.field == "cents") return amount_fault(op.value, false);
    if (op.table == "account" && op.field == "opening_cents") return amount_fault(op.value, true);
    if (op.table == "txn" && op.field == "splits" && op.value.is_array()) {
      for (const Json& part : op.value) {
        if (!part.is_object()) continue;
        const auto cents = part.find("cents");
        if (auto why = amount_fault(cents != part.end() ? *cents : Json(), false)) return why;
      }
      return std::nullopt;
    }
    if (op.table != "setting") return std::nullopt;
    const auto* shape = fin_sync::settings::shape_of(op.gid);
    if (shape == nullptr) return std::nullopt;  // no setting the books keep
    Op kept = op;
    (void)keep_op_texts(kept);
    std::size_t& bytes = setting_bytes_[op.gid];
    bytes += fin_sync::settings::field_text_bytes(op.field, kept.value, *shape);
    if (bytes > text_limits::kSettingBytes) return SealError::LongSetting;
    return std::nullopt;
  }

 private:
  std::map<std::string, std::size_t, std::less<>> setting_bytes_;  // per synced setting
};

std::unique_ptr<fin_sync::seal::OpCheck> partner_check() {
  return std::make_unique<PartnerCheck>();
}

}  // namespace

const fin_sync::seal::ReadBounds& partner_bounds() {
  static const fin_sync::seal::ReadBounds bounds = [] {
    fin_sync::seal::ReadBounds b;
    b.table_bytes = kTableBytes;
    b.id_bytes = kIdBytes;
    b.field_bytes = kIdBytes;
    b.value = &value_bounds;
    b.widest = {text_limits::kSettingBytes, text_limits::kSettingBytes};
    b.checks = &partner_check;
    return b;
  }();
  return bounds;
}

text_limits::Shortened keep_op_texts(Op& op) {
  text_limits::Shortened shortened;
  if (op.kind != fin_sync::op::OpKind::Set || op.schema != 1) return shortened;
  Json& value = op.value;
  const std::size_t cap = cap_of(op.table, op.field);
  const bool fields = op.table == "document" && op.field == "fields";
  if ((op.table == "setting" && op.field.empty()) || fields) {
    // A JSON text: a setting's whole text, or a document's fields as the store keeps them.
    if (!value.is_string()) value = fin_core::json::write(value);
    std::string& text = value.get_ref<std::string&>();
    // A setting's own texts are kept as a backup's setting's are; text that is no JSON is no
    // setting the books read, and is kept as one text.
    text = fields ? text_limits::kept_fields(text, shortened)
                  : text_limits::keep_json_text(text, kNote, text_limits::kSettingBytes, shortened);
  } else if (op.table != "setting" && op.field != "splits" &&
             (value.is_array() || value.is_object())) {
    // A list where the books keep one text (a line's tags) is kept as the text a store makes of
    // it, to the field's limit.
    bool cut = false;
    value = text_limits::kept(fin_core::json::write(value), cap, cut);
    shortened.texts += cut ? 1 : 0;
  } else {
    shortened.texts += text_limits::keep_texts(value, cap);
  }
  return shortened;
}

text_limits::Shortened keep_partner_texts(std::vector<Op>& ops) {
  text_limits::Shortened shortened;
  for (auto& op : ops) shortened += keep_op_texts(op);
  return shortened;
}

Result<void> within_setting_bound(std::string_view key, const std::optional<std::string>& text) {
  if (!text || text->size() <= text_limits::kSettingBytes) return {};
  return fail(fmt::format("it would make the setting \"{}\" larger than any Marlow keeps", key));
}

}  // namespace fin_app::sync::detail
