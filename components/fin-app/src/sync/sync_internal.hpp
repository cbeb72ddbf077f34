// sync_internal.hpp: what the household sync sources share: passing failures of the store, the
// folder and the sync component up as the application's error.
#pragma once
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_db/db_error.hpp"
#include "fin_sync/folder.hpp"

namespace fin_app::sync::detail {

// The settings of this computer's part in a household; every "sync." key goes when it leaves.
namespace keys {
inline constexpr std::string_view kHouseholdSetting = "sync.household";
inline constexpr std::string_view kDeviceSetting = "sync.device";
inline constexpr std::string_view kClockSetting = "sync.clock";
inline constexpr std::string_view kSeqSetting = "sync.seq";
inline constexpr std::string_view kUnsentSetting = "sync.unsent";
inline constexpr std::string_view kLastSetting = "sync.last";
inline constexpr std::string_view kReadByPrefix = "sync.read_by.";
// Set with a partner file's lines, cleared when refunds and transfers are marked again once
// after the cycle's files.
inline constexpr std::string_view kMarksDueSetting = "sync.marks_due";
}  // namespace keys

inline AppError to_app(const AppError& e) {
  return e;
}
inline AppError to_app(const fin_db::DbError& e) {
  return store_error(e);
}
inline AppError to_app(const std::string& e) {
  return AppError(e);
}
inline AppError to_app(const fin_sync::folder::FolderError& e) {
  return AppError(e.text());
}

// A problem sentence that ends in a reason ("... was not merged: {reason}"), ended with a stop
// unless the reason, a sentence of its own, already brings one.
inline std::string ended(std::string sentence) {
  if (!sentence.ends_with('.') && !sentence.ends_with('?') && !sentence.ends_with('!'))
    sentence.push_back('.');
  return sentence;
}

// The result with its failure as the application's error, for MARLOW_TRY and
// MARLOW_ASSIGN_OR_RETURN over the sync component's and the folder's results.
template <class R>
auto app(R&& result) {
  return std::forward<R>(result).map_error([](const auto& e) { return to_app(e); });
}

}  // namespace fin_app::sync::detail

#include <map>
#include <optional>
#include <string_view>

#include "fin_app/app.hpp"
#include "fin_db/visibility.hpp"
#include "fin_sync/json.hpp"
#include "fin_sync/privacy.hpp"

namespace fin_app::sync::detail {

using fin_sync::json::Json;

// What this computer's books say about the rows a partner's write touches, read once per pass.
class Privacy {
 public:
  explicit Privacy(const App& app) : app_(app) {}

  // Kept per account from the first ask until `forget_accounts`.
  Result<std::optional<fin_sync::privacy::AccountHere>> account(std::string_view gid);
  // For a write that may add an account or change one.
  void forget_accounts() { accounts_.clear(); }
  Result<std::optional<fin_sync::privacy::AccountHere>> account_by_id(std::int64_t id);
  Result<std::optional<fin_sync::privacy::LineHere>> line(std::string_view gid);
  // Whether a partner may write `field` (none: delete) of an existing row; `value` is the new
  // value, which for a line's "account" says where it would move.
  Result<bool> may_write(std::string_view table, std::string_view gid,
                         std::optional<std::string_view> field, const Json* value);
  // Whether a partner's row may be created here from its recorded fields.
  Result<bool> may_create(std::string_view table,
                          const std::map<std::string, Json, std::less<>>& fields);

 private:
  const App& app_;
  std::optional<std::map<std::int64_t, fin_db::visibility::Visibility>> levels_;
  std::map<std::string, std::optional<fin_sync::privacy::AccountHere>, std::less<>> accounts_;
};

}  // namespace fin_app::sync::detail

#include <functional>
#include <vector>

#include "fin_app/text_limits.hpp"
#include "fin_sync/op.hpp"
#include "fin_sync/seal.hpp"

namespace fin_app::sync::detail {

// The longest table name the program writes ("document"), and the longest row id or field name:
// a line's id holds its payee and memo (two texts of at most 1,000 characters of at most four
// bytes each), a setting's field path two member names or ids; with what joins them, within
// 8 KiB. A partner's file naming a longer one is refused.
inline constexpr std::size_t kTableBytes = 8;
inline constexpr std::size_t kIdBytes = 8192;
// How a partner's file is read: its ids and names within the bounds above, each value within
// what the books keep of its field (a setting's within text_limits::kSettingBytes, a line's splits
// within kSplitsBytes, a document's fields within kFieldsBytes, every other value within a text
// of its field's limit), so that no value is ever held whole.
const fin_sync::seal::ReadBounds& partner_bounds();
// Each text of a partner's operations kept as the books keep outside texts: plain, and within
// their bound (1,000 characters for a payee, memo, name, category, merchant or tag, 10,000 for a
// note or a setting's text); a list where the books keep one text, as that text. Answers what
// had to be cut or left out.
text_limits::Shortened keep_partner_texts(std::vector<fin_sync::op::Op>& ops);
// The same for one operation.
text_limits::Shortened keep_op_texts(fin_sync::op::Op& op);
// "it would make the setting "{key}" larger than any Marlow keeps" when a partner's fields would
// rebuild the setting past text_limits::kSettingBytes, with what the books held before.
Result<void> within_setting_bound(std::string_view key, const std::optional<std::string>& text);

// Runs `body` as one store transaction: rolled back whole when it fails, whose error is answered.
inline Result<void> in_transaction(App& app, const std::function<Result<void>()>& body) {
  std::optional<AppError> held;
  auto done = app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    auto r = body();
    if (r) return {};
    held = r.error();
    return tl::unexpected(fin_db::DbError::invalid(r.error().text()));
  });
  if (held) return tl::unexpected(*held);
  return from_store(done);
}

}  // namespace fin_app::sync::detail
