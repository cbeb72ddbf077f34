// fin_ingest/docclass.hpp: which of sixteen kinds of household paper a text is, and the few
// labelled amounts and the tax year shown beside a stored document. Pure functions of the text.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fin_core/money.hpp"

namespace fin_ingest::docclass {

using fin_core::money::Money;

// The codes 0 to 15 are stored; 0 to 8 are the tax forms.
enum class DocKind : std::uint8_t {
  W2,
  Int1099,
  Div1099,
  B1099,
  R1099,
  Nec1099,
  Ssa1099,
  Mortgage1098,
  Return1040,
  Paystub,
  Receipt,
  BankStatement,
  CardStatement,
  BrokerageStatement,
  Bill,
  Document,
};

// "W-2", "1099-INT", ..., "Bill", "Document": the names the person sees.
std::string_view label(DocKind kind);
bool is_tax_form(DocKind kind);

struct Field {
  std::string_view label;  // "Wages", "Proceeds", "Total", "Amount due", ...
  Money amount;
  bool operator==(const Field&) const = default;
};

struct Recognised {
  std::vector<Field> fields;
  std::optional<std::int32_t> year;
  DocKind kind = DocKind::Document;
  bool operator==(const Recognised&) const = default;
};

// The first rule of a fixed order that the lower-cased text meets: tax forms first, then
// paystubs, card, bank and brokerage statements, bills and receipts; else Document.
DocKind classify(std::string_view text);

// The kind, the labelled amounts of its field table (the topmost mention wins), a receipt's
// total, a bill's amounts due, and the tax year.
Recognised recognise(std::string_view text);

// A plain, case-sensitive substring test.
bool has(std::string_view text, std::string_view phrase);

}  // namespace fin_ingest::docclass
