// sync_texts.cpp: a partner's file read within what the books keep, and its texts kept as the
// books keep any outside text: plain, and no longer than the books' own limits. A member's file
// may carry a memo of a gigabyte, or a list of a hundred million one-letter tags: each value is
// bounded as the file is read, and kept to its limit before it is applied.
#include "fin_app/text_limits.hpp"
#include "fin_core/json.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync::detail {

namespace {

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
  if (table == "txn" && field == "splits")
    return text_limits::read_bounds(kName, text_limits::kSplitsBytes);
  if (table == "document" && field == "fields")
    return {fin_core::json::Bounds{text_limits::kFieldsBytes, text_limits::kFieldsBytes},
            text_limits::read_bounds(kName, text_limits::kFieldsBytes), text_limits::kFieldsBytes};
  if (is_id_field(table, field)) return fin_core::json::Bounds{kIdBytes, kIdBytes};
  const std::size_t cap = cap_of(table, field);
  return text_limits::read_bounds(cap, text_limits::read_bytes(cap));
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
    return b;
  }();
  return bounds;
}

text_limits::Shortened keep_partner_texts(std::vector<fin_sync::op::Op>& ops) {
  text_limits::Shortened shortened;
  for (auto& op : ops) {
    if (op.kind != fin_sync::op::OpKind::Set || op.schema != 1) continue;
    Json& value = op.value;
    const std::size_t cap = cap_of(op.table, op.field);
    const bool fields = op.table == "document" && op.field == "fields";
    if ((op.table == "setting" && op.field.empty()) || fields) {
      // A JSON text: a setting's whole text, or a document's fields as the store keeps them.
      if (!value.is_string()) value = fin_core::json::write(value);
      std::string& text = value.get_ref<std::string&>();
      // A setting's own texts are kept as a backup's setting's are; text that is no JSON is no
      // setting the books read, and is kept as one text.
      text = fields
                 ? text_limits::keep_json_text(text, kName, text_limits::kFieldsBytes, shortened)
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
  }
  return shortened;
}

}  // namespace fin_app::sync::detail
