// fin_ingest/split.hpp: the pages of a PDF that may hold several documents (a stack of bills
// scanned in one pass): the text of each page, where one document ends and the next begins, and
// a part cut out as a PDF of its own. The PDF libraries run in a guarded child process.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_ingest::split {

// Pages start..end, 0-based, end excluded.
struct PageRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const PageRange&) const = default;
};

// One text per page, in order; empty when the file can't be read.
std::vector<std::string> page_texts(std::string_view pdf);

// Ranges that cover every page once, in order, one per document: a page marked "page 1 of n"
// starts one and "page 2 of n" continues it; unmarked pages start one when they name another
// known biller, account or statement date, or are a second bill of the same biller.
std::vector<PageRange> split_pages(std::span<const std::string> texts);

// A PDF of pages start..end only, written whole with an id made from its content, so the same
// pages always give the same bytes. Messages: "Those pages aren't in the file.", "That PDF
// couldn't be read." (the library failed), or the PDF library's own description of the fault.
[[nodiscard]] tl::expected<std::string, std::string> pdf_pages(std::string_view pdf,
                                                               std::size_t start, std::size_t end);

}  // namespace fin_ingest::split
