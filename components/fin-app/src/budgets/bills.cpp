// bills.cpp: scanned bills matched to their payments, and the user's names for billers.
#include "fin_app/budgets/bills.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "books/marking_reads.hpp"
#include "budgets/budget_reads.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/documents.hpp"
#include "fin_ingest/bill.hpp"
#include "fin_ingest/library_names.hpp"
#include "fin_ledger/bills.hpp"

namespace fin_app {

// Matches scanned bills and card statements to the ledger lines that paid them, and applies the
// user's own names for billers. match_bills parses each document's text, gives the facts and the
// existing links to the ledger's matcher, stores new links and builds the report. rename_biller
// saves a name under the lower-case biller name parsed from the text, then renames and refiles
// each bill of that biller. Since the key comes from the document's text and not from its file
// name, it stays the same however often the biller is renamed.
Result<bills::BillerNames> bills::biller_names(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(bills::kBillerNamesSetting)));
  return decode_or_empty<bills::BillerNames>(text);
}

}  // namespace fin_app

namespace fin_app::bills {

namespace fs = std::filesystem;
namespace lb = fin_ledger::bills;
using fin_core::json::OrderedJson;
using fin_ingest::bill::Bill;

OrderedJson to_json(const TxnRef& ref) {
  return OrderedJson{{"id", ref.id}, {"day", ref.day}, {"payee", ref.payee}, {"cents", ref.cents}};
}

OrderedJson to_json(const ScannedBill& bill) {
  // A missing value is written as null, so each key is present in the output.
  const auto opt = [](const auto& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
  OrderedJson candidates = OrderedJson::array();
  for (const auto& c : bill.candidates) candidates.push_back(to_json(c));
  OrderedJson out = OrderedJson::object();
  out["documentId"] = bill.document_id;
  out["name"] = bill.name;
  out["kind"] = bill.kind;
  out["biller"] = bill.biller;
  out["service"] = bill.service;
  out["statementDate"] = opt(bill.statement_date);
  out["dueDate"] = opt(bill.due_date);
  out["amountDueCents"] = opt(bill.amount_due);
  out["minimumDueCents"] = opt(bill.minimum_due);
  out["last4"] = opt(bill.last4);
  out["status"] = bill.status;
  out["paid"] = bill.paid ? to_json(*bill.paid) : OrderedJson(nullptr);
  out["candidates"] = std::move(candidates);
  return out;
}

OrderedJson to_json(const BillReport& report) {
  OrderedJson bills = OrderedJson::array();
  for (const auto& b : report.bills) bills.push_back(to_json(b));
  return OrderedJson{{"autoLinked", report.auto_linked}, {"bills", std::move(bills)}};
}

namespace {

constexpr std::string_view kBill = "Bill";
constexpr std::string_view kCardStatement = "Credit card statement";

TxnRef tref(const fin_ledger::LineView& line) {
  return {line.id, fin_core::day::format_day(line.day), std::string(line.payee), line.cents};
}

// A document with no stored text is parsed as empty text instead of failing, so one such document
// does not stop match_bills.
Result<Bill> read_bill(const App& app, std::int64_t document_id) {
  MARLOW_ASSIGN_OR_RETURN(auto text,
                          from_store(fin_db::documents::document_text(app.db(), document_id)));
  return fin_ingest::bill::parse_bill(text.value_or(""));
}

std::optional<std::int64_t> cents_of(const std::optional<fin_core::money::Money>& m) {
  if (!m) return std::nullopt;
  return m->cents();
}

std::optional<std::string> day_text(const std::optional<Day>& d) {
  if (!d) return std::nullopt;
  return fin_core::day::format_day(*d);
}

// The key is lower-cased just as rename_biller does when it stores one, so "City Water" is found
// under "city water". The two must change together, or saved names stop applying.
std::string shown_company(const BillerNames& names, const std::string& company) {
  const auto it = names.find(fin_core::text::to_lower(company));
  return it == names.end() ? company : it->second;
}

}  // namespace

Result<BillReport> match_bills(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto names, bills::biller_names(app));
  MARLOW_ASSIGN_OR_RETURN(auto docs, from_store(fin_db::documents::list_documents(app.db(), "")));
  MARLOW_ASSIGN_OR_RETURN(auto stored_links,
                          from_store(fin_db::documents::receipt_links(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto rows, marking::whole_ledger(app));
  // The lines are views built over rows, so rows must stay alive and unchanged until the report is
  // done.
  const auto lines = marking::views_of(rows);
  std::unordered_map<std::int64_t, std::int64_t> links;
  // The map holds one line for each document; if a document came up twice, the later link would
  // win.
  for (const auto& link : stored_links) links[link.document_id] = link.txn_id;

  // These point into docs, which must not grow or be reordered while they are in use.
  std::vector<const fin_db::documents::DocRow*> kept;
  for (const auto& d : docs)
    if (d.kind == kBill || d.kind == kCardStatement) kept.push_back(&d);
  // Ordering by id gives the matcher and the report the same order on each run, whatever order the
  // store lists documents in.
  std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->id < b->id; });

  BillReport report;
  std::vector<lb::BillFacts> facts;
  for (const auto* d : kept) {
    MARLOW_ASSIGN_OR_RETURN(auto bill, read_bill(app, d->id));
    ScannedBill shown;
    shown.document_id = d->id;
    shown.name = d->name;
    shown.kind = d->kind;
    shown.biller = shown_company(names, bill.name);
    shown.service = bill.kind;
    shown.statement_date = day_text(bill.statement_date);
    shown.due_date = day_text(bill.due_date);
    shown.amount_due = cents_of(bill.amount_due);
    shown.minimum_due = cents_of(bill.minimum_due);
    shown.last4 = bill.last4;
    // One entry goes into facts and one into report.bills on each pass, so the same index means
    // the same document in both. Skipping a document in only one of them would attach results to
    // the wrong bill.
    facts.push_back({d->id, d->kind == kCardStatement, shown.biller, shown.amount_due,
                     bill.statement_date, bill.due_date});
    report.bills.push_back(std::move(shown));
  }

  // matches[i] is taken as the answer for facts[i]. The paid and candidate values in it are
  // positions in lines, not transaction ids, so each is looked up in lines before use.
  const auto matches = lb::match(facts, lines, links, app.today());
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const auto& m = matches[i];
    auto& shown = report.bills[i];
    // Only a pairing the matcher made in this run is written; a link that was already stored is
    // reported but not counted. A failed write ends the whole call with its error.
    if (m.linked_now) {
      MARLOW_TRY(from_store(
          fin_db::documents::link_receipt(app.db(), shown.document_id, lines[*m.paid].id)));
      ++report.auto_linked;
    }
    shown.status = std::string(lb::status_text(m.status));
    if (m.paid) shown.paid = tref(lines[*m.paid]);
    for (const std::size_t c : m.candidates) shown.candidates.push_back(tref(lines[c]));
  }
  return report;
}

namespace {

// The filing facts of a bill under `company`.
fin_ingest::library::DocMeta facts_of(const Bill& bill, const std::string& company,
                                      const std::string& stored_name) {
  fin_ingest::library::DocMeta meta;
  meta.kind = fin_ingest::library::LibraryKind::Bill;
  meta.name = company;
  meta.detail = bill.kind;
  meta.source_name = stored_name;
  std::string ext = fs::path(stored_name).extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  // The dot is dropped first, so "march.pdf" gives "pdf". A name without an extension, such as
  // "march", is taken to be a pdf.
  meta.extension = ext.empty() ? "pdf" : fin_core::text::trim(ext);
  meta.last4 = bill.last4;
  // The due date stands in when no statement date was read. Both may be missing, and then the date
  // stays empty.
  meta.date = bill.statement_date ? bill.statement_date : bill.due_date;
  return meta;
}

// One plain file-name component: no separator, not "." or "..".
bool plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// The hook is empty unless on_bill_copied_for_tests sets it. It runs after the new copy is filed
// and before the old file is removed, which lets a test change the old file in between.
std::function<void()>& bill_copied_hook() {
  static std::function<void()> hook;
  return hook;
}

// Moves the bill's library file from its old company's folder to the new one. Every failure
// leaves the files as they are and is passed over: a library file that is the store itself
// under another name is refused unread, and the rename goes on. The library is reached without
// following a link at any step, and nothing outside its "Bills" folder is touched.
void move_library_file(const fs::path& root, const Bill& bill, const std::string& stored_name,
                       const fin_ingest::library::DocMeta& to, const std::string& new_name) {
  namespace file_io = fin_core::file_io;
  // The stored name is about to be opened as a file inside the year folder, so one that holds a
  // separator could lead elsewhere.
  if (!plain_component(stored_name)) return;
  // The old folder is worked out from the company found in the stored file name, together with the
  // dates parsed from the bill, and not from the new name.
  const auto from = facts_of(bill, lb::current_company(stored_name, bill.kind), stored_name);
  // "Bills", the company, the year: only the last two are ever removed.
  std::vector<std::string> steps;
  for (const auto& part : fin_ingest::library::doc_folder(from)) steps.push_back(part.string());
  // Any other shape of path ends the move here, before a folder is opened.
  if (steps.size() != 3 || steps.front() != "Bills") return;
  auto library = file_io::open_folder_no_links(root);
  if (!library) return;
  // Each folder is opened from the handle of the one above it, and the later steps keep using
  // these handles. A folder swapped under the same path meanwhile does not redirect them.
  auto bills = file_io::open_below(library->get(), steps[0], false);
  if (!bills) return;
  auto company = file_io::open_below(bills->get(), steps[1], false);
  if (!company) return;
  auto year = file_io::open_below(company->get(), steps[2], false);
  if (!year) return;
  auto fd = file_io::open_for_reading_at(year->get(), stored_name);
  if (!fd) return;
  const auto bytes = file_io::read_all(*fd, vault::kMaxFileBytes, "That file is over 25 MB.");
  if (!bytes) return;
  // The new copy is filed before the old file is removed, so a failure at this point still leaves
  // the bill where it was.
  if (!library::file_at(root, *bytes, fin_ingest::library::doc_folder(to), new_name)) return;
  if (bill_copied_hook()) bill_copied_hook()();
  // Only the file that was read goes, and only when it is still there under its name.
  if (!file_io::remove_if_still(year->get(), stored_name, *fd)) return;
  // Folders left empty go; one that still holds something stays.
  if (file_io::remove_folder_at(company->get(), steps[2]))
    (void)file_io::remove_folder_at(bills->get(), steps[1]);
}

// Reads the saved names before they are changed and written back. One entry that isn't a string
// fails the whole read instead of being skipped, so a rename can't write back a map that lacks it.
Result<BillerNames> names_for_change(const App& app) {
  return budget_reads::for_change<BillerNames>(
      app, kBillerNamesSetting, "saved biller names are unreadable",
      [](std::string_view text) -> tl::expected<BillerNames, std::string> {
        MARLOW_ASSIGN_OR_RETURN(const auto value, fin_core::json::parse(text));
        if (!value.is_object()) return tl::unexpected(fin_core::json::invalid_type(value, "a map"));
        BillerNames out;
        for (const auto& [key, item] : value.items()) {
          if (!item.is_string())
            return tl::unexpected(fin_core::json::invalid_type(item, "a string"));
          out.emplace(key, item.get<std::string>());
        }
        return out;
      });
}

}  // namespace

Result<std::uint64_t> rename_biller(App& app, std::int64_t document_id, std::string_view name) {
  // The limit applies to the trimmed and tidied name and counts characters, not bytes; 60 still
  // passes.
  const std::string company = fin_ingest::bill::tidy_name(fin_core::text::trim(name));
  if (company.empty() || fin_core::text::char_count(company) > 60)
    return fail("Enter the company's name (up to 60 letters).");
  MARLOW_ASSIGN_OR_RETURN(auto text,
                          from_store(fin_db::documents::document_text(app.db(), document_id)));
  if (!text) return fail("That document isn't in the vault.");
  // The key is the biller name as parsed, not as shown, so a second rename replaces the first
  // one's entry.
  const std::string old_key = fin_core::text::to_lower(fin_ingest::bill::parse_bill(*text).name);
  // With no biller name in the text there is no key to save under, so only the document itself is
  // renamed.
  if (!old_key.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto names, names_for_change(app));
    (names)[old_key] = company;
    MARLOW_TRY(budget_reads::store(app, kBillerNamesSetting,
                                   fin_core::json::write(fin_core::json::Json(names))));
  }
  MARLOW_ASSIGN_OR_RETURN(auto docs, from_store(fin_db::documents::list_documents(app.db(), "")));
  std::uint64_t count = 0;
  for (const auto& d : docs) {
    // Card statements keep their file names, though match_bills still shows a saved name for them.
    if (d.kind != kBill) continue;
    MARLOW_ASSIGN_OR_RETURN(auto bill, read_bill(app, d.id));
    // With a key, each bill whose parsed name matches takes part, so renaming from one bill covers
    // them all. Without one, the document's own id decides.
    const bool takes_part =
        old_key.empty() ? d.id == document_id : fin_core::text::to_lower(bill.name) == old_key;
    if (!takes_part) continue;
    const auto to = facts_of(bill, company, d.name);
    const std::string new_name = fin_ingest::library::doc_file_name(to);
    // d.name is still the old name here, and the file is looked up by it. With no library set,
    // only the stored document name changes.
    if (app.library()) move_library_file(*app.library(), bill, d.name, to, new_name);
    MARLOW_TRY(from_store(fin_db::documents::rename_document(app.db(), d.id, new_name)));
    ++count;
  }
  return count;
}

// Passing an empty function clears the hook.
void on_bill_copied_for_tests(std::function<void()> hook) {
  bill_copied_hook() = std::move(hook);
}

// Bills share the receipts' links, the same ones match_bills reads, so a link made by hand counts
// as an existing link at the next match.
Result<void> link_bill(App& app, std::int64_t document_id, std::int64_t txn_id) {
  return receipts::link_receipt(app, document_id, txn_id);
}

Result<void> unlink_bill(App& app, std::int64_t document_id) {
  return receipts::unlink_receipt(app, document_id);
}

}  // namespace fin_app::bills
