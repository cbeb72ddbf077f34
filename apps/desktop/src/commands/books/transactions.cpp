// commands/books/transactions.cpp: the transaction screen: the lists, lines added by hand, filing,
// notes and tags, splits, hiding, deleting and the trash, and each line's change history.
#include "fin_app/books/transactions.hpp"
#include "commands/books/records.hpp"
#include "commands/registry.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_app/books/txn_history.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

namespace {

// Lines joined at a time while the whole range is written.
constexpr std::size_t kRowsAtATime = 4096;

// Most rows bind library functions directly; two adapters take the books' lock for a single call
// and reshape the page's arguments. The full listing works differently: it reads two dates, walks
// the range in batches inside one books read, and hands the finished text to the responder itself.
Reply<std::int64_t> add_transaction(Books& books, std::int64_t account_id, fin_core::day::Day day,
                                    std::int64_t cents, std::string payee,
                                    std::optional<std::string> category, std::string note) {
  // The library wants the payee before the cents, the reverse of the order in which the page's
  // arguments are bound.
  return reply(fin_app::transactions::add_transaction(*books.lock(), account_id, day, payee, cents,
                                                      view_of(category), note));
}

Reply<std::uint64_t> set_splits(Books& books, std::int64_t id,
                                std::vector<fin_app::transactions::SplitPart> parts,
                                std::optional<bool> remember) {
  // A `remember` left out counts as false.
  return reply(
      fin_app::split_rules::save_split(*books.lock(), id, parts, remember.value_or(false)));
}

// Every line of the range, written into the answer row by row as the lines are read: ten years of
// lines are never held as rows, JSON values or one text at once.
void all_transactions(Call& call) {
  const auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  Args args(call.command, call.args.json);
  // Both dates must pass read_sent before either goes through finish. If `from` would fail in
  // finish and `to` fails in read_sent, the page is told about `to`.
  auto from_sent = args.read_sent<fin_core::day::Day>("from");
  if (!from_sent) return call.responder.reject(std::move(from_sent.error()));
  auto to_sent = args.read_sent<fin_core::day::Day>("to");
  if (!to_sent) return call.responder.reject(std::move(to_sent.error()));
  auto from = Args::finish<fin_core::day::Day>(std::move(*from_sent));
  if (!from) return call.responder.reject(std::move(from.error()));
  auto to = Args::finish<fin_core::day::Day>(std::move(*to_sent));
  if (!to) return call.responder.reject(std::move(to.error()));
  // A failure can come back as an error in `written` or be thrown, for instance when memory runs
  // out. Both end in a rejection, so the page is not left waiting.
  try {
    // The return type is spelled out because the body returns a text at its end but an error from
    // within MARLOW_TRY.
    auto written = reply(books->read([&](const App& app) -> fin_app::Result<shell::AnswerText> {
      shell::AnswerText text;
      text.tail() += '[';
      bool first = true;
      MARLOW_TRY(
          fin_app::transactions::each_row(app, *from, *to, false, kRowsAtATime,
                                          [&](std::vector<fin_app::transactions::TxnRow>&& rows) {
                                            for (const auto& row : rows) {
                                              // The tail is fetched anew for each row, so no
                                              // reference to it is held across the next() that
                                              // ended the row before.
                                              std::string& tail = text.tail();
                                              if (!first) tail += ',';
                                              first = false;
                                              fin_app::transactions::append_json(tail, row);
                                              text.next();
                                            }
                                            return true;
                                          }));
      text.tail() += ']';
      return text;
    }));
    // Nothing is sent until the whole range has been read, so an error halfway gives a rejection
    // and not half an array.
    if (!written) return call.responder.reject(std::move(written.error()));
    call.responder.answer_text(std::move(*written));
  } catch (const std::exception& e) {
    call.responder.reject(command_failed(e));
  }
}

}  // namespace

Table transactions() {
  // The all_transactions row is registered with `own` because its handler answers through the
  // responder and returns nothing; the other handlers leave the answering to their wrapper.
  static constexpr Command kRows[] = {
      quick_read<&fin_app::transactions::list>("transactions", "from", "to", "onlyUncategorized"),
      own<&all_transactions>("all_transactions", Thread::Quick, "from", "to"),
      quick<&add_transaction>("add_transaction", "accountId", "day", "cents", "payee", "category",
                              "note"),
      quick<&fin_app::transactions::set_category>("set_category", "id", "category", "remember"),
      quick<&fin_app::transactions::undo_category>("undo_category", "undo"),
      quick<&fin_app::transactions::set_note_tags>("set_note_tags", "id", "note", "tags"),
      quick<&set_splits>("set_splits", "id", "parts", "remember"),
      quick<&fin_app::transactions::set_hidden>("set_hidden", "id", "hidden"),
      quick<&fin_app::trash::delete_transactions>("delete_transactions", "ids"),
      quick<&fin_app::trash::recently_deleted>("recently_deleted"),
      quick<&fin_app::txn_history::restore_transaction>("restore_transaction", "id"),
      quick_read<&fin_app::txn_history::transaction_history>("transaction_history", "id"),
      quick<&fin_app::txn_history::undo_history>("undo_history", "entry"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
