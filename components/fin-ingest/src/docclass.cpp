// docclass.cpp: the document classifier and the recogniser of labelled amounts.
#include "fin_ingest/docclass.hpp"

#include <array>
#include <string>

#include "doc_text.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/bill.hpp"
#include "fin_ingest/receipt.hpp"
#include "words.hpp"

namespace fin_ingest::docclass {

namespace {

using Phrases = std::initializer_list<std::string_view>;

// Decides what kind of document a text is and pulls out its labelled amounts and year. classify
// tests telltale phrases in a fixed order and falls back to the bill and receipt detectors.
// recognise then applies the kFieldRules rows of that kind, where a rule pairs a display label
// with lower-case phrases to search for, and field_amount reads the number beside or below a
// phrase. Receipts, card statements and bills get further fields from their own parsers, and
// tax_year supplies the year where the text states one.
struct FieldRule {
  DocKind kind;
  std::string_view label;
  std::vector<std::string_view> phrases;
};

// Bank and brokerage statements share their two rows.
const std::array<FieldRule, 26> kFieldRules{{
    {DocKind::W2, "Wages", {"wages, tips, other compensation"}},
    {DocKind::W2, "Federal tax withheld", {"federal income tax withheld"}},
    {DocKind::W2, "Social Security wages", {"social security wages"}},
    {DocKind::W2, "State tax withheld", {"state income tax"}},
    {DocKind::Int1099, "Interest income", {"interest income"}},
    {DocKind::Int1099, "Federal tax withheld", {"federal income tax withheld"}},
    {DocKind::Div1099, "Ordinary dividends", {"total ordinary dividends", "ordinary dividends"}},
    {DocKind::Div1099, "Qualified dividends", {"qualified dividends"}},
    {DocKind::Div1099, "Capital gain distributions", {"total capital gain distr"}},
    {DocKind::B1099, "Proceeds", {"proceeds"}},
    {DocKind::B1099, "Cost basis", {"cost or other basis", "cost basis"}},
    {DocKind::R1099, "Gross distribution", {"gross distribution"}},
    {DocKind::R1099, "Taxable amount", {"taxable amount"}},
    {DocKind::R1099, "Federal tax withheld", {"federal income tax withheld"}},
    {DocKind::Nec1099, "Nonemployee compensation", {"nonemployee compensation"}},
    {DocKind::Ssa1099, "Net benefits", {"net benefits"}},
    {DocKind::Ssa1099, "Benefits paid", {"total benefits paid", "benefits paid"}},
    {DocKind::Mortgage1098, "Mortgage interest", {"mortgage interest received"}},
    {DocKind::Return1040, "Total income", {"total income"}},
    {DocKind::Return1040, "Adjusted gross income", {"adjusted gross income"}},
    {DocKind::Return1040, "Taxable income", {"taxable income"}},
    {DocKind::Return1040, "Total tax", {"total tax"}},
    {DocKind::Paystub, "Gross pay", {"gross pay"}},
    {DocKind::Paystub, "Net pay", {"net pay"}},
    {DocKind::BankStatement, "Beginning balance", {"beginning balance"}},
    {DocKind::BankStatement, "Ending balance", {"ending balance", "closing balance"}},
}};

// Applied to the document's kind and not to a rule's, so a row for brokerage statements must be
// entered under BankStatement to be found.
DocKind table_kind(DocKind kind) {
  return kind == DocKind::BrokerageStatement ? DocKind::BankStatement : kind;
}

bool any(std::string_view lower, Phrases phrases) {
  return doc_text::contains_any(lower, phrases);
}

// Lines are searched from the top, and within a line the phrases in their listed order. The first
// phrase with an amount wins; one without an amount does not end the search, so a heading that
// repeats the label is passed over.
std::optional<Money> field_amount(const std::vector<doc_text::LowerLine>& lines,
                                  const std::vector<std::string_view>& phrases) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::string_view phrase : phrases) {
      const auto rest = lines[i].rest_after(phrase);
      if (!rest) continue;
      // Reads just the text after the phrase, so a number in front of the label on the same line
      // is not taken.
      if (auto m = doc_text::first_amount(*rest, doc_text::kPlainWords)) return m;
      // Covers layouts that print the value under its label. The next line is read from its start,
      // so its first amount is taken whatever column it stands in.
      if (i + 1 < lines.size())
        if (auto m = doc_text::first_amount(lines[i + 1].line(), doc_text::kPlainWords)) return m;
    }
  }
  return std::nullopt;
}

// Tries the phrases in order and looks at the first occurrence of each. A phrase whose next number
// is no plausible year gives way to the next phrase.
std::optional<std::int32_t> tax_year(std::string_view lower) {
  for (std::string_view phrase :
       {std::string_view("tax year"), std::string_view("for calendar year"),
        std::string_view("form w-2"), std::string_view("form 1099")}) {
    const auto at = lower.find(phrase);
    if (at == std::string_view::npos) continue;
    // Anything up to the next digit is passed over, so "tax year: 2023" and a year on a following
    // line both work.
    std::size_t pos = at + phrase.size();
    while (pos < lower.size() && !(lower[pos] >= '0' && lower[pos] <= '9')) ++pos;
    if (pos == lower.size()) continue;
    // The digit and up to three characters after it, whatever they are.
    std::size_t end = pos;
    // Steps by whole characters so that the cut never falls inside a multi-byte one. "2023" passes
    // the digit test below, while "1-20" from "1-2022" fails it.
    for (int taken = 0; taken < 4 && end < lower.size(); ++taken)
      fin_core::text::next_char(lower, end);
    const std::string_view candidate = lower.substr(pos, end - pos);
    if (!words::all_ascii_digits(candidate)) continue;
    int year = 0;
    for (char c : candidate) year = year * 10 + (c - '0');
    // The range turns away other numbers that follow a phrase, such as a form number: 1040 is
    // below 1990.
    if (year >= 1990 && year <= 2100) return year;
  }
  return std::nullopt;
}

}  // namespace

std::string_view label(DocKind kind) {
  switch (kind) {
    case DocKind::W2:
      return "W-2";
    case DocKind::Int1099:
      return "1099-INT";
    case DocKind::Div1099:
      return "1099-DIV";
    case DocKind::B1099:
      return "1099-B";
    case DocKind::R1099:
      return "1099-R";
    case DocKind::Nec1099:
      return "1099-NEC";
    case DocKind::Ssa1099:
      return "SSA-1099";
    case DocKind::Mortgage1098:
      return "1098";
    case DocKind::Return1040:
      return "1040";
    case DocKind::Paystub:
      return "Paystub";
    case DocKind::Receipt:
      return "Receipt";
    case DocKind::BankStatement:
      return "Bank statement";
    case DocKind::CardStatement:
      return "Credit card statement";
    case DocKind::BrokerageStatement:
      return "Brokerage statement";
    case DocKind::Bill:
      return "Bill";
    case DocKind::Document:
      return "Document";
  }
  // Reached only if kind holds a value that none of the cases names.
  return "Document";
}

// Depends on the order of the enumerators: whatever is declared up to and including Return1040
// counts as a tax form, so a new kind must be placed on the right side of it.
bool is_tax_form(DocKind kind) {
  return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(DocKind::Return1040);
}

bool has(std::string_view text, std::string_view phrase) {
  return doc_text::contains(text, phrase);
}

// The first test that holds decides, so the order of the tests is part of the result. Moving one
// can change the kind of any text that contains phrases from two of them.
DocKind classify(std::string_view text) {
  const std::string s = fin_core::text::to_lower(text);
  const std::string_view t = s;
  // Comes first because a return can also mention other forms: a text with "form 1040", "filing
  // status" and "form w-2" is a return. Both phrases are needed, so a passing mention of the form
  // is not enough.
  if (has(t, "form 1040") && has(t, "filing status")) return DocKind::Return1040;
  if (any(t, {"wage and tax statement", "form w-2"})) return DocKind::W2;
  if (any(t, {"ssa-1099", "social security benefit statement"})) return DocKind::Ssa1099;
  if (has(t, "1099-int")) return DocKind::Int1099;
  if (has(t, "1099-div")) return DocKind::Div1099;
  if (any(t, {"1099-b", "proceeds from broker"})) return DocKind::B1099;
  if (any(t, {"1099-r", "distributions from pensions"})) return DocKind::R1099;
  if (any(t, {"1099-nec", "nonemployee compensation"})) return DocKind::Nec1099;
  if (any(t, {"form 1098", "mortgage interest statement"})) return DocKind::Mortgage1098;
  if (has(t, "net pay") && any(t, {"gross pay", "earnings"})) return DocKind::Paystub;
  // Must precede the bank test, as a card statement may also print "statement period".
  if (has(t, "minimum payment") && any(t, {"new balance", "credit limit"}))
    return DocKind::CardStatement;
  // The second set of phrases only separates brokerage from bank statements; "portfolio" without a
  // period or beginning balance does not lead here.
  if (any(t, {"statement period", "beginning balance"}))
    return any(t, {"holdings", "securities", "portfolio"}) ? DocKind::BrokerageStatement
                                                           : DocKind::BankStatement;
  // The two detectors get the text as written, not the lowered copy, and run only when no phrase
  // test has matched.
  if (bill::looks_like_bill(text)) return DocKind::Bill;
  if (receipt::looks_like_receipt(text)) return DocKind::Receipt;
  return DocKind::Document;
}

Recognised recognise(std::string_view text) {
  Recognised r;
  r.kind = classify(text);
  std::vector<doc_text::LowerLine> lines;
  // Each LowerLine keeps a view of text and not a copy, which holds because lines does not outlive
  // this call.
  for (std::string_view line : words::lines(text)) lines.emplace_back(line);
  for (const FieldRule& rule : kFieldRules) {
    if (rule.kind != table_kind(r.kind)) continue;
    // A rule that finds no amount adds nothing, so fields may hold fewer entries than the kind has
    // rows. Those found keep the order of the table.
    if (auto m = field_amount(lines, rule.phrases)) r.fields.push_back({rule.label, *m});
  }
  if (r.kind == DocKind::Receipt)
    if (auto total = receipt::parse_receipt(text).total) r.fields.push_back({"Total", *total});
  // The whole text is lowered again because a phrase and its year may stand on different lines.
  r.year = tax_year(fin_core::text::to_lower(text));
  // Card statements have no rows in kFieldRules, so their amounts come from the bill parser, like
  // those of bills.
  if (r.kind == DocKind::CardStatement || r.kind == DocKind::Bill) {
    const bill::Bill b = bill::parse_bill(text);
    if (b.amount_due) r.fields.push_back({"Amount due", *b.amount_due});
    if (b.minimum_due) r.fields.push_back({"Minimum due", *b.minimum_due});
    // The statement date only fills a gap: a year found beside a tax phrase is kept.
    if (!r.year && b.statement_date) r.year = fin_core::day::year_of(*b.statement_date);
  }
  return r;
}

}  // namespace fin_ingest::docclass
