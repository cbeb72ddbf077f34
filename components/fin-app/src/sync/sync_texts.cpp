// sync_texts.cpp: a partner's texts kept as the books keep any outside text: plain, and no longer
// than the books' own limits. A member's file may carry a memo of a gigabyte; it is cut as the
// file is read, and cut to its limit before it is applied.
#include <optional>

#include "fin_app/text_limits.hpp"
#include "fin_core/json.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync::detail {

namespace {

// The books' bound on the texts of a field, in characters; none for a field whose values are
// ids, days, amounts or codes rather than texts a person writes.
std::optional<std::size_t> cap_of(std::string_view table, std::string_view field) {
  using text_limits::kName;
  using text_limits::kNote;
  if (table == "setting") return kNote;
  if (table == "txn") {
    if (field == "note") return kNote;
    if (field == "payee" || field == "memo" || field == "category" || field == "merchant" ||
        field == "tags" || field == "splits")
      return kName;
  } else if (table == "account") {
    if (field == "name" || field == "institution") return kName;
  } else if (table == "document") {
    if (field == "name" || field == "kind" || field == "added") return kName;
  }
  return std::nullopt;
}

// A setting that travels whole: its stored text, whose own texts are kept as a backup's setting's
// are. Text that is not JSON is no setting the books read, and is kept as one text.
std::size_t keep_setting_text(std::string& text, std::size_t cap) {
  auto value = fin_core::json::parse(text);
  if (!value) {
    bool cut = false;
    text = text_limits::kept(text, cap, cut);
    return cut ? 1 : 0;
  }
  bool changed = false;
  const std::size_t cuts = text_limits::keep_texts(*value, cap, &changed);
  if (changed) text = fin_core::json::write(*value);
  return cuts;
}

}  // namespace

std::size_t partner_text_bytes(std::string_view table, std::string_view field) {
  // A setting's whole text, and a document's extracted fields, which a backup keeps whole too.
  if ((table == "setting" && field.empty()) || (table == "document" && field == "fields"))
    return std::string_view::npos;
  // Past a note's bound no field holds a text the books keep.
  return text_limits::read_bytes(cap_of(table, field).value_or(text_limits::kNote));
}

std::size_t keep_partner_texts(std::vector<fin_sync::op::Op>& ops) {
  std::size_t cuts = 0;
  for (auto& op : ops) {
    if (op.kind != fin_sync::op::OpKind::Set || op.schema != 1) continue;
    const auto cap = cap_of(op.table, op.field);
    if (!cap) continue;
    if (op.table == "setting" && op.field.empty() && op.value.is_string())
      cuts += keep_setting_text(op.value.get_ref<std::string&>(), *cap);
    else
      cuts += text_limits::keep_texts(op.value, *cap);
  }
  return cuts;
}

}  // namespace fin_app::sync::detail
