// split.cpp: page texts, the grouping of pages into documents, and cutting a range of pages.
#include "fin_ingest/split.hpp"

#include <optional>

#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/bill.hpp"
#include "fin_ingest/run_isolated.hpp"
#include "poppler_pages.hpp"
#include "qpdf.hpp"
#include "words.hpp"

namespace fin_ingest::split {

namespace {

namespace text = fin_core::text;
using fin_core::day::Day;

// What is known of one page, or of the document being gathered from several; an empty name or
// absent value means unknown, not different.
struct Facts {
  std::string name;  // a known biller's name, lower-cased; else empty
  std::optional<std::string> last4;
  std::optional<Day> statement_date;
  bool bill_like = false;
};

Facts facts_of(std::string_view page) {
  const auto lines = words::lines(page);
  std::string head;
  // Biller, account digits and date are taken from the first 25 lines only, while the test for a
  // bill sees the whole page.
  for (std::size_t i = 0; i < lines.size() && i < 25; ++i) {
    if (i > 0) head += '\n';
    head += lines[i];
  }
  const bill::Bill b = bill::parse_bill(head);
  return Facts{b.known ? text::to_lower(b.name) : std::string(), b.last4, b.statement_date,
               bill::looks_like_bill(page)};
}

// The number after a marker such as "page 2 of 3", "pg. 2/3" or "pg 2 / 3".
std::optional<std::uint32_t> page_mark(std::string_view page) {
  const std::string lower = text::to_lower(page);
  for (std::string_view marker : {"page ", "pg. ", "pg "}) {
    // A marker without a usable number, such as "page 7" in running text, does not end the search;
    // the next occurrence is tried. Every "page " is tried before any "pg. ", whatever their order
    // on the page.
    for (auto at = lower.find(marker); at != std::string::npos; at = lower.find(marker, at + 1)) {
      std::size_t i = at + marker.size();
      std::uint64_t number = 0;
      bool overflow = false;
      const std::size_t digits_start = i;
      for (; i < lower.size() && lower[i] >= '0' && lower[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(lower[i] - '0');
        // Stays set once the number is too large, since more digits could wrap the 64-bit value
        // back to a small one.
        overflow = overflow || number > UINT32_MAX;
      }
      if (i == digits_start || overflow) continue;
      while (i < lower.size()) {
        // next_char moves the copy, and i follows only past white space, so the character that
        // ends the run is still there for the test below.
        std::size_t next = i;
        if (!text::is_white_space(text::next_char(lower, next))) break;
        i = next;
      }
      const std::string_view rest = std::string_view(lower).substr(i);
      if (rest.starts_with("of ") || rest.starts_with("/"))
        return static_cast<std::uint32_t>(number);
    }
  }
  return std::nullopt;
}

template <class T>
bool differ(const std::optional<T>& a, const std::optional<T>& b) {
  return a && b && *a != *b;
}

// Two pages conflict only over facts both of them have. Without a conflict, a page that looks like
// a bill, has the open document's name and carries a statement date still starts a new one, so two
// unnumbered bills of one biller with the same date stay apart.
bool starts_new(const Facts& open, const Facts& page) {
  const bool conflict = (!open.name.empty() && !page.name.empty() && open.name != page.name) ||
                        differ(open.last4, page.last4) ||
                        differ(open.statement_date, page.statement_date);
  if (conflict) return true;
  return open.bill_like && page.bill_like && open.name == page.name &&
         page.statement_date.has_value();
}

// The first value found is kept, so later pages are compared with all that the document has shown
// so far. If page 1 gives the name and page 2 the last four digits, page 3 can conflict with
// either.
void take_missing(Facts& open, const Facts& page) {
  if (open.name.empty()) open.name = page.name;
  if (!open.last4) open.last4 = page.last4;
  if (!open.statement_date) open.statement_date = page.statement_date;
  open.bill_like = open.bill_like || page.bill_like;
}

// Runs in the guarded child. Pages count from 0 and end is exclusive: 2 and 5 keep the third to
// fifth pages. An empty range is refused.
GuardedAnswer cut(std::string_view bytes, std::size_t start, std::size_t end) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("document", bytes.data(), bytes.size());
    QPDFPageDocumentHelper pages(pdf);
    const auto all = pages.getAllPages();
    if (!(start < end && end <= all.size()))
      return tl::unexpected(std::string("Those pages aren't in the file."));
    // The list was taken before any removal, so its indexes keep matching the original page order
    // while the document shrinks.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (i < start || i >= end) pages.removePage(all[i]);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Streams are copied as stored. A content-made id needs the output unencrypted; a file that
    // opened without a password loses nothing by that.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    if (pdf.isEncrypted()) writer.setPreserveEncryption(false);
    writer.setDeterministicID(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::bad_alloc&) {
    // This handler must come before the general one, which would catch it too. Thrown on, it ends
    // the child without an answer, and pdf_pages reports its own message instead of the text of
    // the exception.
    throw;  // the guard counts it as a fault
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::vector<std::string> page_texts(std::string_view pdf) {
  auto pages = pdf::guarded_page_texts(pdf);
  // A failed child and a reported error both give an empty list, so the caller can't tell them
  // apart.
  if (!pages || !*pages) return {};
  return std::move(**pages);
}

// Joins neighbouring pages into half-open ranges that cover the whole input in order. A printed
// page number outranks the facts: "page 1 of 3" opens a document and "page 2 of 3" continues one
// even if the account digits differ. Only pages without a mark, or marked 0, are compared by their
// facts.
std::vector<PageRange> split_pages(std::span<const std::string> texts) {
  std::vector<PageRange> ranges;
  Facts open;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Facts page = facts_of(texts[i]);
    const auto mark = page_mark(texts[i]);
    bool fresh;
    // The first page always opens a range, so ranges.back() below has an element to extend.
    if (i == 0 || mark == 1u)
      fresh = true;
    else if (mark && *mark >= 2)
      fresh = false;
    else
      fresh = starts_new(open, page);
    if (fresh) {
      ranges.push_back({i, i + 1});
      open = page;
    } else {
      ranges.back().end = i + 1;
      take_missing(open, page);
    }
  }
  return ranges;
}

tl::expected<std::string, std::string> pdf_pages(std::string_view pdf, std::size_t start,
                                                 std::size_t end) {
  GuardLimits limits;
  // The limits grow with the input: a 10 MiB file may use 512 + 160 = 672 MiB and return 16 + 40 =
  // 56 MiB.
  limits.memory_bytes = (std::size_t(512) << 20) + 16 * pdf.size();
  limits.max_answer_bytes = (std::size_t(16) << 20) + 4 * pdf.size();
  auto answer = run_isolated([&] { return cut(pdf, start, end); }, limits);
  // No answer at all means the child crashed, ran out of time or broke a limit; an error that cut
  // returned passes through with its own text.
  if (!answer) return tl::unexpected(std::string("That PDF couldn't be read."));
  return std::move(*answer);
}

}  // namespace fin_ingest::split
