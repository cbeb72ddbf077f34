// app_support_transaction.cpp: several store writes of one application step as one transaction,
// so a failed step leaves none of them (a split without its history entry, a line without its
// note).
#include "db_impl.hpp"

namespace fin_db {

tl::expected<void, DbError> Db::in_transaction(
    const std::function<tl::expected<void, DbError>()>& body) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(conn()));
  if (auto done = body(); !done) return done;  // the transaction rolls back as it goes
  return tx.commit();
}

}  // namespace fin_db
