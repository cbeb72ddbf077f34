// fin_app/library/scanning.hpp: pages from a scanner or the page's camera filed as documents, and
// the scanner and options the user picked last. Picture pages are bound into one PDF, PDF pages are
// filed one by one, every file through the filing pipeline (so a stack of statements comes back
// in parts). Scanned pages are never lost: what cannot be filed is kept in the Inbox's
// "Couldn't file" folder, and the filing log says why.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_scanner/records.hpp"

namespace fin_app {
class App;
}

namespace fin_app::scanning {

inline constexpr std::string_view kChoiceSetting = "scanner_choice";

// The stored choice as it was written; none when absent or the store fails.
std::optional<std::string> scanner_choice(const App& app);
// Stores `text` unchanged once it reads as JSON; else the JSON reader's message.
Result<void> set_scanner_choice(App& app, std::string_view text);
// {"options":{…},"scanner":{…}} with every object's keys in alphabetical order.
std::string choice_text(const fin_scanner::Scanner& scanner,
                        const fin_scanner::ScanOptions& options);

// Files the pages named by `stamp` ("Scan {stamp}.pdf", then " 2", " 3", ...): the picture pages
// bound into one PDF first, then each PDF page. The filed documents are logged under `source`.
// On a failure, the documents filed before it stay filed and are logged; what was not filed
// (the bound PDF, or the pictures themselves when they could not be bound, and the PDF pages
// not reached) is written into the Inbox's "Couldn't file" and logged there with the message,
// which is answered unchanged.
Result<std::vector<inbox::FiledDoc>> file_scan(App& app, std::span<const std::string> pages,
                                               std::string_view stamp, std::string_view source);

}  // namespace fin_app::scanning
