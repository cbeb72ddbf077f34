// scan_names.cpp: names of scanned files.
#include "fin_scanner/scan_names.hpp"

namespace fin_scanner {

std::string clean_stamp(std::string_view stamp) {
  std::string out;
  for (const char c : stamp) {
    // Counts the characters kept, so dropped ones such as '/' use up no room.
    if (out.size() == 20) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
        c == '-')
      out += c;
  }
  return out;
}

// Stamp " Tax/A " with number 1 gives "Scan TaxA.pdf", with number 2 "Scan TaxA 2.pdf"; a stamp
// with nothing usable gives "Scan.pdf".
std::string scan_name(std::string_view stamp, std::size_t number) {
  const std::string cleaned = clean_stamp(stamp);
  const auto first = cleaned.find_first_not_of(' ');
  std::string base = "Scan";
  if (first != std::string::npos)
    base += " " + cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
  if (number != 1) base += " " + std::to_string(number);
  return base + ".pdf";
}

}  // namespace fin_scanner
