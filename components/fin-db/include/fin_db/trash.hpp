// fin_db/trash.hpp: one entry of "Recently deleted" as the trash list shows it.
#pragma once
#include <cstdint>
#include <string>

namespace fin_db::trash {

struct TrashedTxn {
  std::int64_t id = 0;     // the line's own id, which it gets back on restore
  std::string deleted_at;  // "%Y-%m-%d"
  std::string day;         // from the kept row; empty when it is unreadable
  std::string payee;       // likewise
  std::int64_t cents = 0;  // likewise 0
  std::string account;     // the account's name now, or "An account that was removed"
  bool operator==(const TrashedTxn&) const = default;
};

// The page's form, members in field order: id, deletedAt, day, payee, cents, account.
template <class JsonT>
void to_json(JsonT& out, const TrashedTxn& t) {
  out = JsonT::object();
  out["id"] = t.id;
  out["deletedAt"] = t.deleted_at;
  out["day"] = t.day;
  out["payee"] = t.payee;
  out["cents"] = t.cents;
  out["account"] = t.account;
}

}  // namespace fin_db::trash
