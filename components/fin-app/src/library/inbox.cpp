// inbox.cpp: the filing pipeline and the Inbox run.
#include "fin_app/library/inbox.hpp"
#include "fin_app/import/imported_files.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/import/folder_import.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_core/text.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/listing.hpp"
#include "fin_ingest/bill.hpp"
#include "fin_ingest/billers.hpp"
#include "fin_ingest/dates.hpp"
#include "fin_ingest/docclass.hpp"
#include "fin_ingest/library_names.hpp"
#include "fin_ingest/pdf.hpp"
#include "fin_ingest/receipt.hpp"
#include "fin_ingest/split.hpp"
#include "fin_log/log.hpp"
#include "import/folder_files.hpp"

namespace fin_app::inbox {

namespace fs = std::filesystem;
using fin_core::json::OrderedJson;
using fin_ingest::docclass::DocKind;
using fin_ingest::library::LibraryKind;

// Takes a file's bytes through reading, import and storage, and returns what became of them as a
// FiledDoc. file_documents handles a whole file: it splits a PDF that holds several documents and
// passes each part to file_document_if, which looks for duplicates, classifies, names, stores in
// the vault and copies into the library. scan_inbox_settled feeds it the Inbox's files in capped
// runs, removes those filed, sets aside those that failed and logs both. The vault row is made
// before the library copy, and matching against receipts or bills comes last.
OrderedJson to_json(const FiledDoc& doc) {
  const auto opt = [](const auto& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
  OrderedJson out = OrderedJson::object();
  out["original"] = doc.original;
  out["name"] = doc.name;
  out["kind"] = doc.kind;
  out["filedAs"] = opt(doc.filed_as);
  out["documentId"] = opt(doc.document_id);
  out["imported"] = doc.imported ? fin_app::to_json(*doc.imported) : OrderedJson(nullptr);
  out["duplicate"] = doc.duplicate;
  out["note"] = opt(doc.note);
  out["pages"] = opt(doc.pages);
  return out;
}

// Each failure is written as a two-element array, name then message, not as an object.
OrderedJson to_json(const InboxReport& report) {
  OrderedJson filed = OrderedJson::array();
  for (const auto& d : report.filed) filed.push_back(to_json(d));
  OrderedJson failed = OrderedJson::array();
  for (const auto& [name, message] : report.failed)
    failed.push_back(OrderedJson::array({name, message}));
  return OrderedJson{{"filed", std::move(filed)},
                     {"failed", std::move(failed)},
                     {"more", report.more},
                     {"waiting", report.waiting}};
}

// Lower-cases ASCII letters only. "Scan.PDF" gives "pdf"; "a.b/c" gives nothing, because its last
// dot belongs to the folder.
std::string extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos && slash > dot) return {};
  std::string out(file_name.substr(dot + 1));
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Goes line by line and stops at the first line that holds a date, so the answer is the first date
// in reading order. Without a final newline, `substr` takes the rest of the text and the loop ends
// after it.
std::optional<fin_core::day::Day> first_date(std::string_view text) {
  while (!text.empty()) {
    const auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto dates = fin_ingest::dates::dates_in(line);
    if (!dates.empty()) return dates.front();
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

// Nothing for a code that is not a statement's. A bank statement is savings when the text holds
// that word anywhere, in either letter case, and checking otherwise, so the text the caller
// chooses to pass decides the answer.
std::optional<std::pair<std::string, std::string>> statement_kind(std::uint8_t code,
                                                                  std::string_view text) {
  switch (static_cast<DocKind>(code)) {
    case DocKind::BankStatement:
      if (fin_core::text::to_lower(text).find("savings") != std::string::npos)
        return std::pair<std::string, std::string>{"savings", "Savings"};
      return std::pair<std::string, std::string>{"checking", "Checking"};
    case DocKind::CardStatement:
      return std::pair<std::string, std::string>{"credit", "Credit card"};
    case DocKind::BrokerageStatement:
      return std::pair<std::string, std::string>{"investment", "Brokerage"};
    default:
      return std::nullopt;
  }
}

// Rests on the numbering of DocKind: codes up to 8 give their label, higher ones nothing. Adding
// or reordering kinds changes what this accepts.
std::optional<std::string> tax_form(std::uint8_t code) {
  if (code > 8) return std::nullopt;
  return std::string(fin_ingest::docclass::label(static_cast<DocKind>(code)));
}

// Tries the last four digits, then the institution, and takes an account only when exactly one
// fits. With "North Bank Checking 1234" and "North Bank Savings 5678", the digits 1234 find the
// first, while "North Bank" alone fits both and so finds neither. Then a name is composed from the
// parts. A listing that fails counts as no accounts.
std::string statement_account(const App& app, std::string_view institution,
                              std::optional<std::string_view> last4, std::string_view label) {
  auto listed = fin_db::listing::account_names(app.db());
  const auto names = listed ? std::move(*listed) : std::map<std::int64_t, std::string>{};
  // The name of the only account whose name, as `seen` gives it, holds `part`.
  const auto only = [&](std::string_view part, auto seen) -> std::optional<std::string> {
    const std::string* found = nullptr;
    for (const auto& [id, name] : names) {
      if (seen(name).find(part) == std::string::npos) continue;
      // A second match ends the search with no answer, since either account could be meant.
      if (found) return std::nullopt;
      found = &name;
    }
    return found ? std::optional<std::string>(*found) : std::nullopt;
  };
  if (last4)
    if (auto one = only(*last4, [](const std::string& name) { return std::string_view(name); }))
      return *one;
  // The institution is compared in lower case on both sides; the digits above are compared as they
  // stand.
  if (!institution.empty())
    if (auto one = only(fin_core::text::to_lower(institution),
                        [](const std::string& name) { return fin_core::text::to_lower(name); }))
      return *one;
  // Gives "North Bank Credit card 1234", or "Scanned Checking" when neither institution nor digits
  // are known.
  std::string name = institution.empty() ? std::string("Scanned") : std::string(institution);
  name += ' ';
  name += label;
  if (last4) {
    name += ' ';
    name += *last4;
  }
  return name;
}

// `names` is searched by the lower-cased institution, so its keys must be lower case. An
// institution without an entry there keeps the name read from the header.
std::optional<StatementFacts> statement_facts(std::uint8_t code, std::string_view text,
                                              const std::map<std::string, std::string>& names) {
  const auto header = fin_ingest::bill::read_statement_header(text);
  // The account's own name before any mention elsewhere (a transfer to savings on a checking
  // statement).
  const std::string lower = fin_core::text::to_lower(header.account);
  const bool says =
      lower.find("checking") != std::string::npos || lower.find("savings") != std::string::npos;
  // A header account of "Everyday Checking" decides by itself; one with neither word, such as
  // "Everyday Account", leaves the decision to the whole text.
  const auto kind = statement_kind(code, says ? std::string_view(header.account) : text);
  if (!kind) return std::nullopt;
  const auto renamed = names.find(fin_core::text::to_lower(header.institution));
  return StatementFacts{renamed != names.end() ? renamed->second : header.institution, header.last4,
                        kind->first, kind->second};
}

namespace {

// Judges by the first four bytes, not the file name, so a PDF under another extension is still
// read and split as one.
bool is_pdf(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == "%PDF";
}

std::string last_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// An error passes through; no document becomes an empty list, which is a success.
Result<std::vector<FiledDoc>> one_list(Result<std::optional<FiledDoc>> one) {
  if (!one) return tl::unexpected(one.error());
  std::vector<FiledDoc> out;
  if (*one) out.push_back(std::move(**one));
  return out;
}

// An OFX, QFX or CSV file: a statement import, no vault row.
Result<std::optional<FiledDoc>> file_statement_file(App& app, FiledDoc doc,
                                                    std::string_view bytes) {
  doc.kind = "Bank statement";
  // Asked before the account is looked up, so a repeated file comes back as a duplicate and is not
  // imported again.
  if (folder::file_already_imported(app, bytes)) {
    doc.duplicate = true;
    return doc;
  }
  // The account its own tags name, found or added by that exact name.
  const auto account = folder::ofx_account(bytes);
  // With no account to import under, the file fails instead of going to a guessed one.
  if (!account) return fail(std::string(kCsvNoAccount));
  MARLOW_ASSIGN_OR_RETURN(auto report, statement_import::import_file(app, doc.original, bytes,
                                                                     account->name, account->kind));
  // Once the import has put the file in the library, its name there replaces the one it came with.
  if (report.filed_as) {
    doc.filed_as = report.filed_as;
    doc.name = last_segment(*report.filed_as);
  }
  doc.imported = std::move(report);
  return doc;
}

// A statement's lines, from its PDF text or else from what was recognised.
struct Scanned {
  statement_import::Read read;
  // Tells the caller whether to hand the PDF's bytes to the import along with the lines.
  bool from_pdf = false;
};
Scanned read_scanned(const App& app, std::string_view bytes, std::string_view text) {
  // A PDF counts here only if text can be extracted from it. One made of scanned pictures falls
  // through to `text`, the reading the caller already has.
  if (is_pdf(bytes) && fin_ingest::pdf::extract_text(bytes))
    return {statement_import::read(bytes, *app.clock()), true};
  return {statement_import::read_text(text, *app.clock()), false};
}

// Within one filing call each picture is recognised once: a split part's pages are read for
// splitting and again for filing.
class CachingOcr final : public fin_ingest::ocr::Ocr {
 public:
  // `engine` must not be null, as read_image calls it unchecked; CachedReadings makes this class
  // only when there is an engine.
  explicit CachingOcr(std::shared_ptr<const Ocr> engine) : engine_(std::move(engine)) {}
  tl::expected<std::string, std::string> read_image(std::string_view picture) const override {
    {
      const std::lock_guard hold(mutex_);
      if (const auto at = seen_.find(picture); at != seen_.end()) return at->second;
    }
    // The lock is not held while the engine runs, so one slow picture does not hold up the others.
    // Two threads that meet the same new picture may both read it; `emplace` keeps the first
    // result.
    auto text = engine_->read_image(picture);
    const std::lock_guard hold(mutex_);
    seen_.emplace(std::string(picture), text);
    return text;
  }

 private:
  std::shared_ptr<const Ocr> engine_;
  mutable std::mutex mutex_;
  // Keyed by the picture's full bytes. Errors are kept too, so a picture that failed is not tried
  // again in the same call. `std::less<>` lets a string_view be looked up without a copy.
  mutable std::map<std::string, tl::expected<std::string, std::string>, std::less<>> seen_;
};

// Puts the caching engine in for the call and the engine of before back after it.
class CachedReadings {
 public:
  // With no engine set, nothing is swapped in and the destructor puts back the same null.
  explicit CachedReadings(App& app) : app_(app), before_(app.ocr()) {
    if (before_) app_.set_ocr(std::make_shared<CachingOcr>(before_));
  }
  // Restoring in the destructor covers every return, the early ones on an error included.
  ~CachedReadings() { app_.set_ocr(before_); }
  // A copy would put the old engine back while the first object is still in use.
  CachedReadings(const CachedReadings&) = delete;
  CachedReadings& operator=(const CachedReadings&) = delete;

 private:
  App& app_;
  std::shared_ptr<const fin_ingest::ocr::Ocr> before_;
};

}  // namespace

// Files one document. An empty optional means a plain document was passed over because
// `only_financial` is set; it is not an error. Earlier steps are not undone when a later one
// fails, so their order matters to anyone moving them.
Result<std::optional<FiledDoc>> file_document_if(App& app, std::string_view raw_name,
                                                 std::string_view bytes, bool only_financial) {
  // Cleaned as the library's file names are, so no direction mark or control character reaches
  // the answer, the filing log, the vault or the library's file.
  const auto name = vault::kept_name(raw_name);
  if (bytes.empty()) return fail("That file is empty.");
  if (bytes.size() > vault::kMaxFileBytes) return fail("That file is over 25 MB.");
  const auto ext = extension(name);
  FiledDoc doc;
  doc.original = name;
  doc.name = name;
  if (ext == "ofx" || ext == "qfx" || ext == "csv")
    return file_statement_file(app, std::move(doc), bytes);

  // The content alone decides; the name plays no part. A known document returns here, before the
  // reading step, with its existing id and with `kind` unset.
  MARLOW_ASSIGN_OR_RETURN(auto same,
                          from_store(fin_db::documents::find_document_by_content(app.db(), bytes)));
  if (same) {
    doc.duplicate = true;
    doc.document_id = *same;
    return doc;
  }
  MARLOW_ASSIGN_OR_RETURN(auto reading, vault::read(app, bytes));
  const auto kind = fin_ingest::docclass::classify(reading.text);
  // Decided before the import, vault and library steps, so a file passed over goes through none of
  // them.
  if (kind == DocKind::Document && only_financial) return std::optional<FiledDoc>{};
  doc.kind = reading.kind;
  // Run for every kind, because statements take their date from it and paystubs their name.
  const auto bill = fin_ingest::bill::parse_bill(reading.text);
  MARLOW_ASSIGN_OR_RETURN(auto names, bills::biller_names(app));
  const auto named = names.find(fin_core::text::to_lower(bill.name));
  const std::string display = named != names.end() ? named->second : bill.name;

  fin_ingest::library::DocMeta meta;
  meta.source_name = name;
  // A name without an extension is filed as a PDF.
  meta.extension = ext.empty() ? "pdf" : ext;
  meta.tax_year = reading.year;
  const auto code = static_cast<std::uint8_t>(kind);
  if (const auto statement = statement_facts(code, reading.text, names)) {
    const auto account =
        statement_account(app, statement->institution, statement->last4, statement->label);
    auto scanned = read_scanned(app, bytes, reading.text);
    // The file's own bytes go along only when the lines came from the PDF's text; recognised text
    // is imported without them.
    auto report = statement_import::import_read(
        app, std::move(scanned.read),
        scanned.from_pdf ? std::optional<std::string_view>(bytes) : std::nullopt, account,
        statement->kind);
    meta.date = bill.statement_date;
    // A failed import does not fail the filing: the document is still stored, with the reason in
    // its note.
    if (!report) {
      // The import's own reason beside the note: a closed month or a balance that does not match.
      doc.note = fmt::format("{} {}", kNoLinesNote, report.error().text());
    } else if (report->parsed == 0) {
      // The import worked but found no lines. `imported` stays unset, so the filing log shows no
      // account or counts.
      doc.note = std::string(kNoLinesNote);
    } else {
      // A statement date already found wins; the end of the imported period stands in when there
      // is none.
      if (!meta.date && report->period_end)
        meta.date = fin_core::day::parse_day(fin_core::text::trim(*report->period_end));
      // Only a file that gave lines is remembered as imported; one that ends with a note is not.
      MARLOW_TRY(folder::remember_file(app, bytes));
      doc.imported = std::move(*report);
    }
    meta.kind = LibraryKind::Statement;
    meta.name = account;
    meta.last4 = statement->last4;
  } else if (kind == DocKind::Paystub) {
    meta.kind = LibraryKind::Paystub;
    meta.name = bill.name;
    meta.date = first_date(reading.text);
  } else if (kind == DocKind::Receipt) {
    const auto receipt = fin_ingest::receipt::parse_receipt(reading.text);
    meta.kind = LibraryKind::Receipt;
    meta.name = fin_ingest::bill::tidy_name(receipt.merchant);
    meta.date = receipt.date;
  } else if (kind == DocKind::Bill) {
    meta.kind = LibraryKind::Bill;
    meta.name = display;
    meta.detail = bill.kind;
    meta.last4 = bill.last4;
    // A bill that shows no statement date is dated by when it is due.
    meta.date = bill.statement_date ? bill.statement_date : bill.due_date;
  } else if (const auto form = tax_form(code)) {
    meta.kind = LibraryKind::Tax;
    meta.form = *form;
    // The payer is looked for among the known billers, and a name from `names` replaces the
    // standard one. When no biller is found, `meta.name` stays unset.
    if (const auto payer = fin_ingest::billers::find(reading.text)) {
      const std::string payer_name(payer->name);
      const auto renamed = names.find(fin_core::text::to_lower(payer_name));
      meta.name = renamed != names.end() ? renamed->second : payer_name;
    }
    meta.date = first_date(reading.text);
  }
  const auto file_name = fin_ingest::library::doc_file_name(meta);
  // Must come before the library copy: the message below, for a copy that fails, tells the user
  // that the document is already in the vault.
  MARLOW_ASSIGN_OR_RETURN(auto row,
                          vault::store_document(app, file_name, bytes, reading.kind, reading));
  doc.document_id = row.id;
  doc.name = file_name;
  // With no library folder the document is kept in the vault alone, and `filed_as` stays unset.
  if (const auto& root = app.library()) {
    auto filed = library::file_at(*root, bytes, fin_ingest::library::doc_folder(meta), file_name);
    if (!filed)
      return fail("It's in the vault, but filing it in the Marlow folder failed: " + filed.error());
    doc.filed_as = std::move(*filed);
  }
  // Receipts start one match, card statements and bills the other. Bank and brokerage statements,
  // paystubs and tax forms start neither.
  if (kind == DocKind::Receipt) {
    MARLOW_TRY(receipts::match_receipts(app));
  } else if (kind == DocKind::CardStatement || kind == DocKind::Bill) {
    MARLOW_TRY(bills::match_bills(app));
  }
  return doc;
}

// Fewer than two groups of pages means one document, which is filed with its original bytes and
// name. The first part that fails returns its error at once; parts filed before it stay filed.
Result<std::vector<FiledDoc>> file_documents(App& app, std::string_view name,
                                             std::string_view bytes) {
  if (!is_pdf(bytes)) return one_list(file_document_if(app, name, bytes, false));
  // Has to live until the call ends, so that readings made for splitting serve again when the
  // parts are filed.
  const CachedReadings cached(app);
  const auto texts = vault::read_pages(app, bytes);
  const auto groups = fin_ingest::split::split_pages(texts);
  if (groups.size() < 2) return one_list(file_document_if(app, name, bytes, false));
  const auto dot = name.rfind('.');
  // The second document in "scan.pdf" is filed as "scan part 2.pdf".
  const auto stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::vector<FiledDoc> out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    auto part = fin_ingest::split::pdf_pages(bytes, g.start, g.end);
    if (!part) return fail(part.error());
    MARLOW_ASSIGN_OR_RETURN(
        auto filed,
        file_document_if(app, fmt::format("{} part {}.pdf", stem, i + 1), *part, false));
    if (!filed) continue;
    // `start` counts from zero and `end` is one past the last page: 2 and 5 of 7 pages read "pages
    // 3-5 of 7", 2 and 3 read "page 3 of 7".
    filed->pages = g.end - g.start == 1
                       ? fmt::format("page {} of {}", g.start + 1, texts.size())
                       : fmt::format("pages {}-{} of {}", g.start + 1, g.end, texts.size());
    out.push_back(std::move(*filed));
  }
  return out;
}

// With `only_financial` the file is taken whole and never split, and an empty optional says it was
// passed over. Without it the optional always holds a list, even an empty one.
Result<std::optional<std::vector<FiledDoc>>> file_watched_document(App& app, std::string_view name,
                                                                   std::string_view bytes,
                                                                   bool only_financial) {
  if (!only_financial) {
    MARLOW_ASSIGN_OR_RETURN(auto all, file_documents(app, name, bytes));
    return std::optional<std::vector<FiledDoc>>(std::move(all));
  }
  MARLOW_ASSIGN_OR_RETURN(auto one, file_document_if(app, name, bytes, true));
  if (!one) return std::optional<std::vector<FiledDoc>>{};
  return std::optional<std::vector<FiledDoc>>(std::vector<FiledDoc>{std::move(*one)});
}

std::optional<fs::path> inbox_folder(const App& app) {
  if (!app.library()) return std::nullopt;
  return *app.library() / "Inbox";
}

Result<std::optional<InboxReport>> scan_inbox(App& app) {
  return scan_inbox_settled(app, 5);
}

namespace {

constexpr std::string_view kFileExtensions[] = {"pdf", "jpg",  "jpeg", "png", "heic", "heif",
                                                "tif", "tiff", "txt",  "ofx", "qfx",  "csv"};
// The most files handled in one run; `more` in the report tells the caller that others are left.
constexpr std::size_t kPerRun = 20;

}  // namespace

// `app.library()` must be set, as it is dereferenced unchecked; scan_inbox_settled makes sure of
// that through inbox_folder. The `link` flag parts a link in the way, which the scan reports, from
// other failures, which it treats as having no Inbox.
tl::expected<fin_core::file_io::Fd, Unopened> open_inbox(const App& app) {
  auto top = library::open_root(*app.library());
  if (!top) return tl::unexpected(Unopened{top.error(), top.error() == library::kLibraryLink});
  auto inbox = fin_core::file_io::open_below(top->get(), "Inbox", true);
  if (!inbox)
    return tl::unexpected(inbox.error() == ELOOP
                              ? Unopened{std::string(kInboxLink), true}
                              : Unopened{fin_core::file_io::errno_text(inbox.error()), false});
  return std::move(*inbox);
}

// An empty optional means there is no library or its Inbox cannot be opened; a link in the way or
// a failed listing is an error. Trouble with a single file stops nothing: it goes into `failed`
// and the run continues.
Result<std::optional<InboxReport>> scan_inbox_settled(App& app, std::uint64_t settle_seconds) {
  const auto inbox = inbox_folder(app);
  if (!inbox) return std::optional<InboxReport>{};
  auto dir = open_inbox(app);
  if (!dir) {
    if (!dir.error().link) return std::optional<InboxReport>{};
    fin_log::warn("inbox", "the Inbox was not filed: " + dir.error().text);
    return fail(dir.error().text);
  }
  auto listed = folder_files::files_at(dir->get(), *inbox);
  if (!listed) return fail(listed.error());
  const auto candidates = folder_files::candidates(*listed, kFileExtensions, settle_seconds);
  InboxReport report;
  // Lists the folder's files again with no settle time; those missing from the settled list are
  // still waiting. The binary search needs `candidates` sorted by path. Links are left out, since
  // they are never filed.
  if (settle_seconds > 0)
    for (const auto& entry : folder_files::candidates(*listed, kFileExtensions, 0))
      if (!entry.link &&
          !std::ranges::binary_search(candidates, entry.path, {}, &folder_files::Entry::path))
        report.waiting.push_back(entry.path.filename().string());
  // "Couldn't file", opened when a file first needs it; a link there is never followed.
  std::optional<fin_core::file_io::Opened> aside;
  // Returns text to add to the file's own message. The folder is opened once per run at most, and
  // a failure is remembered in `aside` too, so it is not retried for each file. If it cannot be
  // opened, the file stays in the Inbox.
  const auto set_aside = [&](const fs::path& path) -> std::string {
    if (!aside) aside = fin_core::file_io::open_below(dir->get(), "Couldn't file", true);
    if (!*aside) return (*aside).error() == ELOOP ? " " + std::string(kAsideLink) : "";
    folder_files::move_aside_at(dir->get(), path, (*aside)->get());
    return "";
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // With 25 candidates, 0 to 19 are handled and the 21st sets `more`. With exactly 20 the loop
    // ends first and `more` is left alone.
    if (i == kPerRun) {
      report.more = true;
      break;
    }
    const auto& path = candidates[i].path;
    const auto name = fin_core::text::valid_utf8(path.filename().string());
    // Starts out as the failure for a link, which stands unless the entry is a real file and is
    // read below.
    Result<std::vector<FiledDoc>> filed = fail(std::string(kLinkFile));
    std::optional<folder_files::Identity> read_as;
    if (!candidates[i].link) {
      auto file = folder_files::read_file_at(dir->get(), path, vault::kMaxFileBytes);
      if (file) read_as = file->identity;
      filed = file ? file_documents(app, name, file->bytes) : fail(file.error());
    }
    if (filed) {
      // Removes the file only if it is still the one that was read, so another saved under the
      // same name meanwhile is kept. `read_as` is set here, because only a file that was read can
      // have been filed.
      folder_files::remove_if_same_at(dir->get(), path, *read_as);
      for (auto& d : *filed) report.filed.push_back(std::move(d));
    } else {
      report.failed.emplace_back(name, filed.error().text() + set_aside(path));
    }
  }
  // Must run before `report` is moved out. A run that neither filed nor failed anything logs
  // nothing, as push_entries returns on an empty list.
  filing_log::log_filing(app, "Inbox", report.filed, report.failed);
  return std::optional<InboxReport>(std::move(report));
}

}  // namespace fin_app::inbox
