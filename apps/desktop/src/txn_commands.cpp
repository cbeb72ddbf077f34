// txn_commands.cpp: the commands of the transaction screen.
#include "commands.hpp"

namespace marlow_desktop_lib {

using fin_app::transactions::CategoryUndo;
using fin_app::transactions::Recategorized;
using fin_app::transactions::SplitPart;
using fin_app::transactions::TxnRow;

// These commands pass the page's arguments to the app object behind the books and turn its result
// into a Reply with `reply`. The two listings by date run in `books.read` on a const App; the
// other commands, even those that only fetch, go through `books.lock()`. What `lock()` returns is
// a temporary that lasts to the end of the return statement, so the Reply is built before it goes.
// No id, day or amount is checked here.
Reply<std::vector<TxnRow>> transactions(Books& books, std::string from, std::string to,
                                        bool only_uncategorized) {
  return reply(books.read(
      [&](const fin_app::App& app) { return app.transactions(from, to, only_uncategorized); }));
}

Reply<std::vector<TxnRow>> all_transactions(Books& books, std::string from, std::string to) {
  // The lambda captures `from` and `to` by reference, which holds because `read` hands back the
  // lambda's result and so has run it before they go out of scope.
  return reply(books.read([&](const fin_app::App& app) { return app.all_transactions(from, to); }));
}

Reply<std::int64_t> add_transaction(Books& books, std::int64_t account_id, std::string day,
                                    std::int64_t cents, std::string payee,
                                    std::optional<std::string> category, std::string note) {
  // The app takes the payee before the cents, the reverse of this command's own order. An absent
  // category goes on through `view_of`; no default name is put in here.
  return reply(
      books.lock()->add_transaction(account_id, day, payee, cents, view_of(category), note));
}

Reply<Recategorized> set_category(Books& books, std::int64_t id, std::string category,
                                  bool remember) {
  return reply(books.lock()->set_category(id, category, remember));
}

Reply<void> undo_category(Books& books, CategoryUndo undo) {
  return reply(books.lock()->undo_category(undo));
}

Reply<void> set_note_tags(Books& books, std::int64_t id, std::string note, std::string tags) {
  return reply(books.lock()->set_note_tags(id, note, tags));
}

Reply<std::uint64_t> set_splits(Books& books, std::int64_t id, std::vector<SplitPart> parts,
                                std::optional<bool> remember) {
  // Leaving `remember` out is the same request as sending false.
  return reply(books.lock()->save_split(id, parts, remember.value_or(false)));
}

Reply<void> set_hidden(Books& books, std::int64_t id, bool hidden) {
  return reply(books.lock()->set_hidden(id, hidden));
}

Reply<std::uint64_t> delete_transactions(Books& books, std::vector<std::int64_t> ids) {
  return reply(books.lock()->delete_transactions(ids));
}

Reply<std::vector<fin_db::trash::TrashedTxn>> recently_deleted(Books& books) {
  return reply(books.lock()->recently_deleted());
}

Reply<void> restore_transaction(Books& books, std::int64_t id) {
  return reply(books.lock()->restore_transaction(id));
}

Reply<std::vector<fin_app::txn_history::HistoryEntry>> transaction_history(Books& books,
                                                                           std::int64_t id) {
  return reply(books.lock()->transaction_history(id));
}

Reply<void> undo_history(Books& books, std::int64_t entry) {
  return reply(books.lock()->undo_history(entry));
}

}  // namespace marlow_desktop_lib
