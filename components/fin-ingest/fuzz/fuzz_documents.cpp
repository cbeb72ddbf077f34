// The document readers: the bytes as a document's text through the classifier, the recogniser
// and the bill, receipt, paystub and Social Security readers, as pages (split at form feeds)
// through the page grouping, and as a picture through the JPEG header reader, the scan binder
// and the bounded inflater.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ingest/bill.hpp"
#include "fin_ingest/docclass.hpp"
#include "fin_ingest/paystub.hpp"
#include "fin_ingest/receipt.hpp"
#include "fin_ingest/scan.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/split.hpp"
#include "fin_ingest/ssa.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)fin_ingest::docclass::recognise(text);
  (void)fin_ingest::bill::parse_bill(text);
  (void)fin_ingest::bill::tidy_name(text);
  (void)fin_ingest::receipt::parse_receipt(text);
  if (auto stub = fin_ingest::paystub::parse(text)) {
    (void)fin_ingest::paystub::times(stub->gross, 26);
    (void)fin_ingest::paystub::income_tax_rate_bp(*stub);
  }
  (void)fin_ingest::ssa::parse(text);

  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff = text.find('\f'); ff != std::string_view::npos;
       start = ff + 1, ff = text.find('\f', start))
    pages.emplace_back(text.substr(start, ff - start));
  pages.emplace_back(text.substr(start));
  (void)fin_ingest::split::split_pages(pages);

  (void)fin_ingest::scan_pdf::jpeg_size(text);
  (void)fin_ingest::scan_pdf::resolution(text);
  (void)fin_ingest::scan_pdf::jpegs_to_pdf(std::vector<std::string>{std::string(text)});
  (void)fin_ingest::scan::inflate_at_most(text, 1 << 16);
  return 0;
}
