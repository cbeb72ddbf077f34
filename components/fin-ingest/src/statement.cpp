// statement.cpp: the display texts of the reading error.
#include "fin_ingest/statement.hpp"

#include <fmt/format.h>

namespace fin_ingest {

std::string IngestError::text() const {
  switch (kind_) {
    case Kind::NoDateColumn:
      return "could not find a date column";
    case Kind::NoAmountColumn:
      return "could not find an amount column";
    case Kind::BadRow:
      // For example "row 3: empty amount". Of the cases here, this one alone needs row_ as well as
      // detail_.
      return fmt::format("row {}: {}", row_, detail_);
    case Kind::EmptyFile:
      return "file is empty";
    case Kind::NotOfx:
      return "not a recognized OFX file";
    case Kind::Message:
      return detail_;
  }
  return detail_;
}

// Message has no fixed name and gives an empty view, so callers must allow for that. The other
// names are string literals, so the views stay valid after the error is destroyed.
std::string_view IngestError::kind_name() const {
  switch (kind_) {
    case Kind::NoDateColumn:
      return "no_date_column";
    case Kind::NoAmountColumn:
      return "no_amount_column";
    case Kind::BadRow:
      return "bad_row";
    case Kind::EmptyFile:
      return "empty_file";
    case Kind::NotOfx:
      return "not_ofx";
    case Kind::Message:
      return {};
  }
  return {};
}

}  // namespace fin_ingest
