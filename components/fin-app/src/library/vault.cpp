// vault.cpp: the document vault: reading a file's text, storing, listing and reading again.
#include "fin_app/library/vault.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "fin_db/documents.hpp"
#include "fin_ingest/docclass.hpp"
#include "fin_ingest/library_names.hpp"
#include "fin_ingest/pdf.hpp"
#include "fin_ingest/scan.hpp"
#include "fin_ingest/split.hpp"

namespace fin_app::vault {

using fin_core::json::OrderedJson;

OrderedJson to_json(const DocField& field) {
  return OrderedJson{{"label", field.label}, {"cents", field.cents}};
}

OrderedJson to_json(const DocumentRow& row) {
  // Starting from an explicit array makes a document without fields show an empty list, not null.
  OrderedJson fields = OrderedJson::array();
  for (const auto& f : row.fields) fields.push_back(to_json(f));
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["name"] = row.name;
  out["kind"] = row.kind;
  out["year"] = row.year ? OrderedJson(*row.year) : OrderedJson(nullptr);
  out["added"] = row.added;
  out["size"] = row.size;
  out["fields"] = std::move(fields);
  out["hasText"] = row.has_text;
  return out;
}

namespace {

// substr shortens itself to what is there, so input shorter than the head compares unequal and
// nothing is read past the end.
bool starts(std::string_view bytes, std::string_view head) {
  return bytes.substr(0, head.size()) == head;
}

bool is_pdf(std::string_view bytes) {
  return bytes.size() >= 4 && starts(bytes, "%PDF");
}

bool blank(std::string_view text) {
  return fin_core::text::trim_view(text).empty();
}

}  // namespace

// Judges by leading bytes alone, never by file name. text_of asks this after its PDF test to
// decide whether the bytes go to the text reader for pictures.
bool is_picture(std::string_view b) {
  // HEIF files carry "ftyp" at bytes 4 to 7 and a four-byte brand at 8 to 11, hence the minimum of
  // 12. A brand outside the list does not end the test; the other signatures are still tried.
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp") {
    static constexpr std::string_view kBrands[] = {"heic", "heix", "hevc", "heim",
                                                   "heis", "mif1", "msf1"};
    if (std::ranges::find(kBrands, b.substr(8, 4)) != std::end(kBrands)) return true;
  }
  // Below four bytes only the short signatures can match: "BM" with two or three bytes, or exactly
  // the three JPEG bytes.
  if (b.size() < 4) return b == "BM" || (b.size() == 3 && (b == "\xFF\xD8\xFF" || starts(b, "BM")));
  // The TIFF heads hold a zero byte, so their length is given explicitly. Without it "MM\0*" would
  // stop at "MM" and match ordinary text that starts with those letters.
  return starts(b, "\xFF\xD8\xFF") || starts(b, "\x89PNG") ||
         starts(b, std::string_view("II*\0", 4)) || starts(b, std::string_view("MM\0*", 4)) ||
         starts(b, "BM") || starts(b, "GIF8");
}

// Joins the texts in picture order with line breaks and passes over pictures the engine fails on.
// A picture that reads as empty text still takes its place: "a", "" and "b" give "a", an empty
// line, then "b".
std::string read_pictures(const fin_ingest::ocr::Ocr& engine,
                          std::span<const std::string> pictures) {
  std::string out;
  bool first = true;
  for (const auto& picture : pictures) {
    auto text = engine.read_image(picture);
    if (!text) continue;
    if (!first) out += '\n';
    out += *text;
    first = false;
  }
  return out;
}

// Tries PDF, then picture, then plain text. An empty result means no text could be had, which is
// not an error, so a document can still be stored without text.
std::string text_of(std::string_view bytes, const fin_ingest::ocr::Ocr* engine) {
  if (is_pdf(bytes)) {
    // A PDF's own text wins; its page pictures are read only when extraction gives no result and
    // there is an engine.
    if (auto text = fin_ingest::pdf::extract_text(bytes)) return std::move(*text);
    if (!engine) return {};
    return read_pictures(*engine, fin_ingest::scan::page_pictures(bytes));
  }
  if (is_picture(bytes)) {
    if (!engine) return {};
    const std::string one[] = {std::string(bytes)};
    return read_pictures(*engine, one);
  }
  // A zero byte is valid UTF-8, so the check below would let it through; here it marks the bytes
  // as not being text.
  if (bytes.find('\0') != std::string_view::npos) return {};
  // Bytes count as text only if valid_utf8 hands them back unchanged.
  if (fin_core::text::valid_utf8(bytes) != bytes) return {};
  return std::string(bytes);
}

// All or nothing: one malformed item empties the whole list, so a caller never sees part of the
// stored fields as if it were complete.
std::vector<DocField> fields_of(std::string_view fields_json) {
  const auto value = fin_core::json::parse(fields_json);
  if (!value || !value->is_array()) return {};
  std::vector<DocField> out;
  for (const auto& item : *value) {
    if (!item.is_object()) return {};
    const auto label = item.find("label");
    const auto cents = item.find("cents");
    if (label == item.end() || cents == item.end() || !label->is_string() ||
        !cents->is_number_integer())
      return {};
    // The JSON library keeps non-negative integers as unsigned. 9223372036854775808 is one past
    // the signed range and would turn negative in the conversion below.
    if (cents->is_number_unsigned() && cents->get<std::uint64_t>() > INT64_MAX) return {};
    out.push_back({label->get<std::string>(), cents->get<std::int64_t>()});
  }
  return out;
}

DocumentRow view(const fin_db::documents::DocRow& row) {
  return {row.id,      row.name, row.kind, row.year, row.added, row.size, fields_of(row.fields),
          row.has_text};
}

// Builds a file name of at most 120 bytes, led by the id so that two documents with the same name
// differ. With id 7, "..a/b.pdf" has its slash replaced and its leading dots dropped, giving
// "vault-7-a_b.pdf".
std::string export_name(std::int64_t id, std::string_view name) {
  constexpr std::size_t kMaxBytes = 120;
  constexpr std::size_t kMaxExtension = 16;
  std::string clean;
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = fin_core::text::next_char(name, pos);
    if (fin_core::text::is_alphanumeric(c) || c == U'-' || c == U'_' || c == U'.' || c == U' ')
      fin_core::text::append_utf8(clean, c);
    else
      clean += '_';
  }
  // For a name of nothing but dots, or an empty one, the search finds nothing and the erase clears
  // the whole string, leaving just "vault-7-".
  clean.erase(0, clean.find_first_not_of('.'));
  std::string out = fmt::format("vault-{}-{}", id, clean);
  if (out.size() <= kMaxBytes) return out;
  const auto dot = out.rfind('.');
  // The extension, dot included, survives shortening if it is at most 16 bytes. A longer tail
  // after the last dot is treated as part of the name and may be cut.
  const std::string ext = dot != std::string::npos && out.size() - dot <= kMaxExtension
                              ? out.substr(dot)
                              : std::string();
  std::string stem = out.substr(0, out.size() - ext.size());
  // The name is over 120 bytes here, so the stem is longer than the cut and indexing at the cut
  // stays in range. With ".pdf" the cut is 116 and the stem has at least 117 bytes.
  std::size_t cut = kMaxBytes - ext.size();
  // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them puts the cut at
  // a character's start, so no half character is left behind.
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
    --cut;  // a character's start
  stem.resize(cut);
  return stem + ext;
}

// Takes the text first, then recognises kind, year and fields from that text alone. Without an
// engine a scanned document is still recognised, from empty text.
Result<Reading> read(const App& app, std::string_view bytes) {
  Reading out;
  out.text = text_of(bytes, app.ocr().get());
  const auto found = fin_ingest::docclass::recognise(out.text);
  OrderedJson fields = OrderedJson::array();
  for (const auto& f : found.fields)
    fields.push_back(to_json(DocField{std::string(f.label), f.amount.cents()}));
  // dump throws on a string that is not valid UTF-8; the exception is turned into an ordinary
  // failure here.
  try {
    out.fields_json = fields.dump();
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
  out.year = found.year;
  out.kind = std::string(fin_ingest::docclass::label(found.kind));
  return out;
}

// Gives one text per page. The pictures are looked up only if there is an engine and at least one
// blank page.
std::vector<std::string> read_pages(const App& app, std::string_view pdf) {
  auto texts = fin_ingest::split::page_texts(pdf);
  const auto* engine = app.ocr().get();
  if (!engine || std::ranges::none_of(texts, [](const std::string& t) { return blank(t); }))
    return texts;
  const auto pictures = fin_ingest::scan::pictures_by_page(pdf);
  // The two lists may differ in length. Growing the texts adds empty entries, which count as
  // blank, so a page known only by its pictures gets read too. The list is never shortened.
  if (texts.size() < pictures.size()) texts.resize(pictures.size());
  for (std::size_t page = 0; page < pictures.size(); ++page) {
    // A page that already has text keeps it, even if it also holds pictures.
    if (!pictures[page].empty() && blank(texts[page]))
      texts[page] = read_pictures(*engine, pictures[page]);
  }
  return texts;
}

// Cleaning can leave nothing of a name, so a fixed one stands in and the stored name is never
// empty.
std::string kept_name(std::string_view name) {
  // As the library's file names are: no control bytes, separators or direction marks.
  std::string kept = fin_ingest::library::clean(name);
  if (kept.empty()) kept = "Document";
  return kept;
}

// Stores the bytes beside the reading already made of them, dated by the app's own day. The kind
// is a separate argument because it may differ from the one in the reading.
Result<DocumentRow> store_document(App& app, std::string_view name, std::string_view bytes,
                                   std::string_view kind, const Reading& reading) {
  const auto added = fin_core::day::format_day(app.today());
  MARLOW_ASSIGN_OR_RETURN(auto row, from_store(fin_db::documents::add_document(
                                        app.db(), kept_name(name), kind, reading.year, added,
                                        static_cast<std::int64_t>(bytes.size()),
                                        reading.fields_json, reading.text, bytes)));
  return view(row);
}

// The cheap checks run before the bytes are read for text. A given kind replaces the recognised
// one, while year, fields and text still come from the reading.
Result<DocumentRow> add_as(App& app, std::string_view name, std::string_view bytes,
                           std::optional<std::string_view> kind) {
  const auto trimmed = fin_core::text::trim(name);
  if (trimmed.empty()) return fail("Give the document a name.");
  if (bytes.empty()) return fail("That file is empty.");
  // The limit itself is allowed; one byte more is refused.
  if (bytes.size() > kMaxFileBytes) return fail("That file is over 25 MB.");
  MARLOW_ASSIGN_OR_RETURN(auto reading, read(app, bytes));
  return store_document(app, trimmed, bytes, kind ? *kind : std::string_view(reading.kind),
                        reading);
}

Result<DocumentRow> add(App& app, std::string_view name, std::string_view bytes) {
  return add_as(app, name, bytes, std::nullopt);
}

Result<std::vector<DocumentRow>> list(const App& app, std::string_view query) {
  MARLOW_ASSIGN_OR_RETURN(auto rows,
                          from_store(fin_db::documents::list_documents(app.db(), query)));
  std::vector<DocumentRow> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(view(row));
  return out;
}

namespace {
constexpr std::string_view kNotInVault = "That document isn't in the vault.";
}

// Keeps two failures apart: a store error carries the store's own text, while an id with no row
// gets the vault's message.
Result<fin_db::documents::DocFile> get(const App& app, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto file, from_store(fin_db::documents::get_document(app.db(), id)));
  if (!file) return fail(std::string(kNotInVault));
  return std::move(*file);
}

Result<void> remove(App& app, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto gone, from_store(fin_db::documents::delete_document(app.db(), id)));
  if (!gone) return fail(std::string(kNotInVault));
  return {};
}

// Reads again the documents that have no text, for instance those added while no engine was
// present, and returns how many were updated. An error from the store or the reading ends the run
// without a count.
Result<std::uint64_t> read_again(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto rows, from_store(fin_db::documents::list_documents(app.db(), "")));
  std::uint64_t updated = 0;
  for (const auto& row : rows) {
    if (row.has_text) continue;
    MARLOW_ASSIGN_OR_RETURN(auto file,
                            from_store(fin_db::documents::get_document(app.db(), row.id)));
    // The document may be gone since the list was taken; that is passed over, not failed.
    if (!file) continue;
    MARLOW_ASSIGN_OR_RETURN(auto reading, read(app, (file)->content));
    // A reading that is still blank is not stored, so the row keeps the kind, year and fields it
    // had.
    if (blank(reading.text)) continue;
    MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(fin_db::documents::update_document_reading(
                                             app.db(), row.id, reading.kind, reading.year,
                                             reading.fields_json, reading.text)));
    if (stored) ++updated;
  }
  return updated;
}

}  // namespace fin_app::vault
