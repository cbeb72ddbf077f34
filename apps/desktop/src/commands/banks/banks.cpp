// commands/banks/banks.cpp: linking banks through the browser, syncing and unlinking them, and the
// company pictures beside merchants. The exchanges with the proxy and the web run on the worker
// pool, each taking the books' lock only for its application work, never while it waits on the
// network.
#include <utility>

#include "bank_links.hpp"
#include "commands/registry.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_app/banks/company_logos.hpp"
#include "fin_plaid/logos.hpp"
#include "open_target.hpp"

namespace marlow_desktop_lib::commands {

namespace {

// Bank commands come in two kinds: short ones bound straight to library functions in the table,
// and arms that read their own arguments, reject the call at the first bad one and pass the rest
// to on_worker. There the work receives the books and the bank links, and its Reply goes through
// answer_of to become the answer sent to the page. Connecting and relinking end at the opened link
// page; bank_finish_link is a separate call that takes the public token and the institution.
template <class T>
shell::IpcReply answer_of(Reply<T> answer) {
  return to_ipc<T>(std::move(answer));
}

// The link page in the browser, for a token just received.
Reply<void> open_link_page(bank::Links& links, const std::string& token) {
  // The state is started before the address is built because the page carries it beside the token.
  // Connect and relink both come through here, so each opening starts a state of its own.
  const std::string state = links.pending.start();
  return reply(open_in_browser(fin_plaid::link::page_url(links.page_base, token, state)));
}

// Runs `work` on the worker pool with the books and the bank links.
template <class Work>
void on_worker(Call& call, Work work) {
  // The books are looked up before anything is queued, so a call without them is rejected at once
  // and takes no worker.
  auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  // The job owns what it uses: the books and links handles and the work are moved or copied into
  // it, and nothing in it refers back to `call`, which may be gone by the time a worker runs it.
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [books = std::move(books), links = bank::links_of(call.app),
                         work = std::move(work)]() mutable { return work(*books, *links); });
}

// The answer tells whether a token came and the link page could be opened, not whether a bank was
// linked.
void bank_connect_arm(Call& call) {
  on_worker(call, [](Books& books, bank::Links& links) {
    auto token = reply(fin_app::bank::link_token(bank::held(books), *links.transport));
    // A bare error gives the compiler no T to deduce, so it is spelled out. Both returns must
    // yield the same IpcReply for the lambda to have one return type.
    if (!token) return answer_of<void>(tl::unexpected(std::move(token.error())));
    return answer_of(open_link_page(links, *token));
  });
}

// Follows the same path as connecting, except that the token is requested for one item, which also
// needs the secrets.
void bank_relink_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto item_id = args.read<std::string>("itemId");
  if (!item_id) return call.responder.reject(std::move(item_id.error()));
  on_worker(call, [item_id = std::move(*item_id)](Books& books, bank::Links& links) {
    auto token = reply(
        fin_app::bank::relink_token(bank::held(books), *links.transport, *links.secrets, item_id));
    if (!token) return answer_of<void>(tl::unexpected(std::move(token.error())));
    return answer_of(open_link_page(links, *token));
  });
}

// Arguments are read in order, so a request wrong in both is told about publicToken. Both strings
// are moved into the job, which runs after this function's locals are gone.
void bank_finish_link_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto public_token = args.read<std::string>("publicToken");
  if (!public_token) return call.responder.reject(std::move(public_token.error()));
  auto institution = args.read<std::string>("institution");
  if (!institution) return call.responder.reject(std::move(institution.error()));
  on_worker(call, [public_token = std::move(*public_token), institution = std::move(*institution)](
                      Books& books, bank::Links& links) {
    return answer_of(reply(fin_app::bank::finish_link(bank::held(books), *links.transport,
                                                      *links.secrets, public_token, institution)));
  });
}

void bank_sync_all_arm(Call& call) {
  on_worker(call, [](Books& books, bank::Links& links) {
    return answer_of(
        reply(fin_app::bank::sync_all(bank::held(books), *links.transport, *links.secrets)));
  });
}

void bank_unlink_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto item_id = args.read<std::string>("itemId");
  if (!item_id) return call.responder.reject(std::move(item_id.error()));
  on_worker(call, [item_id = std::move(*item_id)](Books& books, bank::Links& links) {
    return answer_of(
        reply(fin_app::bank::unlink(bank::held(books), *links.transport, *links.secrets, item_id)));
  });
}

// Takes the books twice, briefly, with the download between: once to learn which companies are due
// and once to keep what was fetched. The books may change in between, so the second step cannot
// rely on what the first one saw.
void download_company_logos_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto keys = args.read<std::vector<std::string>>("keys");
  if (!keys) return call.responder.reject(std::move(keys.error()));
  on_worker(call, [keys = std::move(*keys)](Books& books, bank::Links& links) {
    using Logos = std::vector<fin_plaid::logos::CompanyLogo>;
    auto due = reply(
        books.with([&](fin_app::App& app) { return fin_app::company_logos::due(app, keys); }));
    if (!due) return answer_of<Logos>(tl::unexpected(std::move(due.error())));
    // Nothing due is a success with an empty list, returned before a web client is asked for, so
    // it works even when no client can be had.
    if (due->empty()) return answer_of<Logos>(Logos{});
    auto client = links.web();
    if (!client) return answer_of<Logos>(tl::unexpected(std::move(client.error())));
    logos::Web web(**client);
    Logos got = fin_plaid::logos::fetch_icons(web, *due);  // outside the lock
    // `got` is passed as it is, not moved, because the same icons are the answer below.
    auto kept = reply(
        books.with([&](fin_app::App& app) { return fin_app::company_logos::keep(app, got); }));
    // If keeping them fails, the page gets the error and not the icons, so it never shows pictures
    // from a download that was reported as failed.
    if (!kept) return answer_of<Logos>(tl::unexpected(std::move(kept.error())));
    return answer_of<Logos>(std::move(got));
  });
}

}  // namespace

Table banks() {
  namespace logos = fin_app::company_logos;
  // The strings after a command's name are the argument keys the page sends. The `own` rows repeat
  // the keys their arms read for themselves, so a key changed in one place must change in the
  // other.
  static constexpr Command kRows[] = {
      quick_read<&fin_app::bank::items>("bank_items"),
      quick<&fin_app::bank::set_paused>("bank_set_paused", "itemId", "paused"),
      own<&bank_connect_arm>("bank_connect", Thread::Blocking),
      own<&bank_relink_arm>("bank_relink", Thread::Blocking, "itemId"),
      own<&bank_finish_link_arm>("bank_finish_link", Thread::Blocking, "publicToken",
                                 "institution"),
      own<&bank_sync_all_arm>("bank_sync_all", Thread::Blocking),
      own<&bank_unlink_arm>("bank_unlink", Thread::Blocking, "itemId"),
      quick_read<&logos::on>("company_logos_on"),
      quick<&logos::set_on>("set_company_logos", "on"),
      quick_read<&logos::images>("company_logo_images"),
      own<&download_company_logos_arm>("download_company_logos", Thread::Blocking, "keys"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
