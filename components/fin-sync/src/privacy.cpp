// privacy.cpp: masking and the write checks for partners' operations.
#include "fin_sync/privacy.hpp"

#include <algorithm>

namespace fin_sync::privacy {

namespace {

bool shared_here(const AccountHere& a) {
  return a.from_partner || a.level == Level::Shared;
}

}  // namespace

std::string_view level_text(Level level) {
  switch (level) {
    case Level::Shared:
      return "shared";
    case Level::Balance:
      return "balance";
    case Level::Private:
      return "private";
  }
  return "shared";
}

std::optional<Level> level_of(std::string_view text) {
  for (const Level l : {Level::Shared, Level::Balance, Level::Private})
    if (text == level_text(l)) return l;
  return std::nullopt;
}

std::optional<Json> masked(std::string_view field) {
  if (field == "memo" || field == "note" || field == "tags") return Json("");
  if (field == "payee") return Json("Private");
  if (field == "category" || field == "merchant" || field == "external_id" || field == "stream")
    return Json(nullptr);
  if (field == "splits") return Json::array();
  return std::nullopt;
}

bool may_write_account(const std::optional<AccountHere>& here,
                       std::optional<std::string_view> field) {
  // With no field given the comparison is false, and the row checks below decide.
  if (field == VISIBILITY) return false;
  return !here || shared_here(*here);
}

bool may_write_line(const std::optional<LineHere>& line, std::optional<std::string_view> field) {
  if (field == VISIBILITY) return false;
  if (!line) return true;
  if (line->account && !shared_here(*line->account)) return false;
  const bool own = !line->account || !line->account->from_partner;
  // On a private line in an account that isn't from a partner, a write to `payee` is refused while
  // one to `amount` passes.
  if (field && line->is_private && own && masked(*field)) return false;
  return true;
}

bool may_place_line(const std::optional<AccountHere>& into) {
  return !into || shared_here(*into);
}

bool may_write_document(const std::optional<LineHere>& linked,
                        std::optional<std::string_view> field) {
  if (field == VISIBILITY) return false;
  if (!linked) return true;
  if (linked->account && !shared_here(*linked->account)) return false;
  const bool own = !linked->account || !linked->account->from_partner;
  // Stricter than for a line: a document linked to such a private line is refused whatever the
  // field.
  return !(linked->is_private && own);
}

std::vector<std::string> write_order(std::vector<std::string> fields) {
  // Puts `private` first and the rest in byte order: memo, private, amount becomes private,
  // amount, memo.
  std::sort(fields.begin(), fields.end(), [](const std::string& a, const std::string& b) {
    const bool pa = a == "private";
    const bool pb = b == "private";
    if (pa != pb) return pa;
    return a < b;
  });
  return fields;
}

}  // namespace fin_sync::privacy
