// fin_app/library/vault.hpp: the document vault: the text of a filed file (PDF text, recognised
// pictures, plain text), what is stored with a document, and adding, listing, fetching,
// deleting and reading documents again.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_db/documents.hpp"
#include "fin_ingest/ocr.hpp"

namespace fin_app {
class App;
}

namespace fin_app::vault {

// The largest file the vault and the filing take: 25 MB.
inline constexpr std::size_t kMaxFileBytes = 26'214'400;

// One labelled amount read from a document.
struct DocField {
  std::string label;
  std::int64_t cents = 0;
  bool operator==(const DocField&) const = default;
};

// One listed document.
struct DocumentRow {
  std::int64_t id = 0;
  std::string name;
  std::string kind;
  std::optional<std::int32_t> year;
  std::string added;  // "%Y-%m-%d"
  std::int64_t size = 0;
  std::vector<DocField> fields;
  bool has_text = false;
  bool operator==(const DocumentRow&) const = default;
};

// What reading a file gives.
struct Reading {
  std::string fields_json;  // the DocField list as compact JSON
  std::string text;
  std::optional<std::int32_t> year;
  std::string kind;  // one of the document kind labels
  bool operator==(const Reading&) const = default;
};

fin_core::json::OrderedJson to_json(const DocField& field);  // {"label","cents"}
// {"id","name","kind","year","added","size","fields","hasText"}
fin_core::json::OrderedJson to_json(const DocumentRow& row);

// Whether the bytes are a picture file the recogniser takes (HEIF, JPEG, PNG, TIFF, BMP, GIF).
bool is_picture(std::string_view bytes);
// The texts of the pictures, each read by the engine, failures skipped, joined with "\n".
std::string read_pictures(const fin_ingest::ocr::Ocr& engine,
                          std::span<const std::string> pictures);
// A PDF's text, else its pages' pictures recognised; a picture recognised; valid UTF-8 without
// a zero byte as itself; anything else empty. Without an engine pictures read as empty.
std::string text_of(std::string_view bytes, const fin_ingest::ocr::Ocr* engine);
// The stored fields read back; text that is not a list of {label, cents} gives none.
std::vector<DocField> fields_of(std::string_view fields_json);
DocumentRow view(const fin_db::documents::DocRow& row);
// "vault-{id}-{name}" with every character but letters, digits, "-", "_", "." and space made
// "_", leading dots dropped, and the whole cut to 120 bytes keeping the extension.
std::string export_name(std::int64_t id, std::string_view name);

// The file's text (with the installed engine), its fields, year and kind label.
Result<Reading> read(const App& app, std::string_view bytes);
// One text per page; blank pages of a scanned PDF are recognised when an engine is installed.
std::vector<std::string> read_pages(const App& app, std::string_view pdf);
// A document's name as it is kept and shown: cleaned as the library's file names are
// (fin_ingest::library::clean: no control characters, separators or direction marks), and
// "Document" when nothing is left.
std::string kept_name(std::string_view name);
// Stores one document added today, under its kept name.
Result<DocumentRow> store_document(App& app, std::string_view name, std::string_view bytes,
                                   std::string_view kind, const Reading& reading);
// "Give the document a name.", "That file is empty.", "That file is over 25 MB.", in that order;
// a given kind replaces the one the reading found.
Result<DocumentRow> add_as(App& app, std::string_view name, std::string_view bytes,
                           std::optional<std::string_view> kind);
Result<DocumentRow> add(App& app, std::string_view name, std::string_view bytes);
Result<std::vector<DocumentRow>> list(const App& app, std::string_view query);
// "That document isn't in the vault." for a missing id.
Result<fin_db::documents::DocFile> get(const App& app, std::int64_t id);
Result<void> remove(App& app, std::int64_t id);
// Reads again every document without text; the number whose new text is not blank.
Result<std::uint64_t> read_again(App& app);

}  // namespace fin_app::vault
