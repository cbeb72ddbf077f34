// csv_records.cpp: a single pass over the text per record; memory is bounded by the record.
#include "csv_records.hpp"

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_ingest {

CsvRecords::CsvRecords(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {
  if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

tl::expected<bool, std::string> CsvRecords::next(std::vector<std::string_view>& fields,
                                                 std::size_t keep) {
  fields.clear();
  scratch_.clear();
  spans_.clear();
  const std::size_t n = text_.size();
  // Empty lines make no record.
  while (pos_ < n && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
    if (text_[pos_] == '\n' || !(pos_ + 1 < n && text_[pos_ + 1] == '\n')) ++line_;
    ++pos_;
  }
  if (pos_ >= n) return false;

  const auto blank = [&](char c) { return c == ' ' || (c == '\t' && delimiter_ != '\t'); };
  while (true) {
    const std::size_t start = scratch_.size();
    // White space before an opening quote does not stop the field from being quoted.
    std::size_t look = pos_;
    while (look < n && blank(text_[look])) ++look;
    if (look < n && text_[look] == '"') {
      const std::size_t quote_line = line_;
      pos_ = look + 1;
      bool closed = false;
      while (pos_ < n) {
        const char c = text_[pos_];
        if (c == '"') {
          if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
            scratch_.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          closed = true;
          break;
        }
        if (c == '\n') ++line_;
        scratch_.push_back(c);
        ++pos_;
      }
      if (!closed) {
        pos_ = n;
        fields.clear();
        return tl::unexpected(
            fmt::format("CSV error on line {}: a quoted field is never closed", quote_line));
      }
    }
    // Unquoted text, or what follows a closing quote, up to the delimiter or the line's end.
    bool more_fields = false;
    while (pos_ < n) {
      const char c = text_[pos_];
      if (c == delimiter_) {
        ++pos_;
        more_fields = true;
        break;
      }
      if (c == '\n' || c == '\r') {
        pos_ += (c == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n') ? 2 : 1;
        ++line_;
        break;
      }
      scratch_.push_back(c);
      ++pos_;
    }
    if (spans_.size() < keep)
      spans_.emplace_back(start, scratch_.size() - start);
    else
      scratch_.resize(start);
    if (!more_fields) break;
  }
  fields.reserve(spans_.size());
  const std::string_view all = scratch_;
  for (const auto& [begin, size] : spans_)
    fields.push_back(fin_core::text::trim_view(all.substr(begin, size)));
  return true;
}

}  // namespace fin_ingest
