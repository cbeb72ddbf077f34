// poppler_pages.hpp: the text of each page of a PDF through poppler, run in the guarded child.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_ingest::pdf {

// One text per page (a page that can't be read gives the empty text), in physical layout so a
// statement's columns stay on one line; poppler's own error text when the file can't be opened;
// none when poppler crashed, hung or ran out of memory.
std::optional<tl::expected<std::vector<std::string>, std::string>> guarded_page_texts(
    std::string_view bytes);

}  // namespace fin_ingest::pdf
