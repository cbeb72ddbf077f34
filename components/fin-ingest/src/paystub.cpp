// paystub.cpp: the paystub reader. Lines are lower-cased in ASCII only, so positions in the
// lower-cased line are those of the line as written.
#include "fin_ingest/paystub.hpp"

#include <span>
#include <vector>

#include "doc_text.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "words.hpp"

namespace fin_ingest::paystub {

namespace {

namespace text = fin_core::text;

// A label either matches anywhere in the line or, for short abbreviations that hide inside
// ordinary words ("fit" in "benefits"), only as a whole word.
struct Label {
  // Must be lower case, because it is compared with the lower-cased copy of each line.
  std::string_view text;
  bool whole_word = false;
};
using Labels = std::span<const Label>;

// The order inside a label list doesn't rank the labels for amounts: the first line in the text
// that holds one of them and a readable amount wins.
constexpr Label kGross[] = {
    {"gross pay"}, {"gross earnings"}, {"total gross"}, {"gross wages"}, {"total earnings"}};
constexpr Label kNet[] = {{"net pay"}, {"take home"}, {"take-home"}, {"net amount"}};
constexpr Label kPayDate[] = {{"pay date"}, {"check date"}, {"payment date"}};
constexpr Label kPeriodStart[] = {{"period start"}, {"period beginning"}, {"pay period start"}};
constexpr Label kPeriodEnd[] = {{"period end"}, {"period ending"}, {"pay period end"}};
constexpr Label kFederal[] = {
    {"federal income tax"}, {"federal withholding"}, {"fed withholding"}, {"fit", true}};
constexpr Label kState[] = {{"state income tax"}, {"state withholding"}, {"state tax"}};
constexpr Label kSocialSecurity[] = {{"social security"}, {"oasdi"}, {"fica ss"}};
constexpr Label kMedicare[] = {{"medicare"}, {"fica med"}};
constexpr Label kRetirement[] = {{"401k"}, {"401(k)"}, {"403b"}, {"403(b)"}, {"tsp", true}};
constexpr Label kBenefits[] = {{"health"}, {"medical"},   {"dental"},
                               {"vision"}, {"hsa", true}, {"fsa", true}};

constexpr doc_text::AmountRule kStubWords{"$(),-", false};

// `raw` is a view into the text given to `parse`, so a `Line` must not outlive that text. Labels
// are looked up in `lower`, while amounts are read from `raw`.
struct Line {
  std::string_view raw;
  std::string lower;
};

std::size_t find_label(const Line& line, const Label& label) {
  return label.whole_word ? doc_text::find_word(line.lower, label.text)
                          : line.lower.find(label.text);
}

bool has_any(const Line& line, Labels labels) {
  for (const Label& l : labels)
    if (find_label(line, l) != std::string_view::npos) return true;
  return false;
}

// The amount is looked for in the whole line, not just after the label. A labelled line without a
// readable amount, such as a bare column heading, is passed over and the search goes on to the
// next labelled line.
std::optional<Money> first_amount(const std::vector<Line>& lines, Labels labels) {
  for (const Line& line : lines) {
    if (!has_any(line, labels)) continue;
    if (auto m = doc_text::first_amount(line.raw, kStubWords)) return m;
  }
  return std::nullopt;
}

// Adds one amount for each matching line, however many of the labels it holds, and ignores further
// figures on that line. "Medical 40.00" and "Dental 10.50" give 5050 cents under the benefits
// labels. The sum is 128 bits wide so that adding many 64-bit amounts can't overflow before the
// range check in `parse`.
__int128 sum_all(const std::vector<Line>& lines, Labels labels) {
  __int128 sum = 0;
  for (const Line& line : lines)
    if (has_any(line, labels))
      if (auto m = doc_text::first_amount(line.raw, kStubWords)) sum += m->cents();
  return sum;
}

// Finds the first date that follows a label on the same line. Words are also cut at colons, so in
// "pay date:01/15/2024" the rest ":01/15/2024" gives an empty piece, which is skipped, and then
// "01/15/2024", which goes to `parse_date`.
std::optional<Day> date_after(const std::vector<Line>& lines, Labels labels) {
  for (const Line& line : lines) {
    for (const Label& label : labels) {
      const auto at = find_label(line, label);
      if (at == std::string_view::npos) continue;
      const std::string_view rest = std::string_view(line.lower).substr(at + label.text.size());
      for (std::string_view word : words::split_white(rest)) {
        std::size_t i = 0;
        // The bound is inclusive because a word ending in a colon leaves `i` equal to its size.
        // `substr` accepts that position and gives an empty piece, after which the loop ends.
        while (i <= word.size()) {
          const auto colon = word.find(':', i);
          const std::string_view piece =
              word.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
          if (!piece.empty())
            if (auto d = dates::parse_date(piece)) return d;
          if (colon == std::string_view::npos) break;
          i = colon + 1;
        }
      }
      break;  // only the first label the line has counts
    }
  }
  return std::nullopt;
}

// The first line that starts with either word settles the answer, even when nothing follows its
// colon and the name comes out empty. Without a colon the whole trimmed line is kept, including
// the word itself.
std::string employer_of(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    const std::string_view trimmed = text::trim_view(line.raw);
    const std::string lower = text::ascii_lower(trimmed);
    if (!lower.starts_with("employer") && !lower.starts_with("company")) continue;
    const auto colon = trimmed.find(':');
    return colon == std::string_view::npos ? std::string(trimmed)
                                           : text::trim(trimmed.substr(colon + 1));
  }
  return {};
}

}  // namespace

std::string PaystubError::text() const {
  switch (kind_) {
    case Kind::NoGross:
      return "I couldn't find the gross pay on this paystub.";
    case Kind::NoNet:
      return "I couldn't find the net pay on this paystub.";
    case Kind::DoesNotAddUp:
      return "The paystub's numbers don't add up (gross minus deductions is far from net pay).";
    case Kind::TooLarge:
      return "That amount is too large.";
  }
  return {};
}

// Gross is looked up before net, so a text with neither reports the missing gross. Those two are
// required; an employer or date that isn't found does not fail the parse.
tl::expected<Paystub, PaystubError> parse(std::string_view t) {
  std::vector<Line> lines;
  for (std::string_view raw : words::lines(t)) lines.push_back({raw, text::ascii_lower(raw)});

  Paystub stub;
  const auto gross = first_amount(lines, kGross);
  if (!gross) return tl::unexpected(PaystubError(PaystubError::Kind::NoGross));
  const auto net = first_amount(lines, kNet);
  if (!net) return tl::unexpected(PaystubError(PaystubError::Kind::NoNet));
  stub.gross = *gross;
  stub.net = *net;
  stub.employer = employer_of(lines);
  stub.pay_date = date_after(lines, kPayDate);
  stub.period_start = date_after(lines, kPeriodStart);
  stub.period_end = date_after(lines, kPeriodEnd);

  const std::pair<Money*, Labels> sums[] = {
      {&stub.federal_tax, kFederal},
      {&stub.state_tax, kState},
      {&stub.social_security, kSocialSecurity},
      {&stub.medicare, kMedicare},
      {&stub.retirement, kRetirement},
      {&stub.benefits, kBenefits},
  };
  // Kept in 128 bits and increased even by a sum that doesn't fit in `Money`, so the check against
  // net pay sees the full deductions. The range failure is only noted here and reported after that
  // check.
  __int128 deductions = 0;
  bool in_range = true;
  for (const auto& [out, labels] : sums) {
    const __int128 sum = sum_all(lines, labels);
    deductions += sum;
    const auto money = doc_text::money_in_range(sum);
    in_range = in_range && money.has_value();
    if (money) *out = *money;
  }
  // Amounts are never negative, so the check is one-sided: deductions the reader missed pass.
  const __int128 g = gross->cents(), n = net->cents();
  // Up to 500 cents of excess deductions are tolerated. With gross 200000 and net 150000,
  // deductions of 50400 leave 149600, which is not below 149500 and passes; 50600 leave 149400 and
  // fail. Net above gross fails whatever the deductions are.
  if (n > g || g - deductions < n - 500)
    return tl::unexpected(PaystubError(PaystubError::Kind::DoesNotAddUp));
  if (!in_range) return tl::unexpected(PaystubError(PaystubError::Kind::TooLarge));
  return stub;
}

tl::expected<Money, PaystubError> times(Money per_period, std::int64_t periods) {
  const auto product = doc_text::checked_product(per_period, periods);
  if (!product) return tl::unexpected(PaystubError(PaystubError::Kind::TooLarge));
  return *product;
}

// Federal and state tax as a share of gross in basis points, rounded down by the integer division;
// social security and medicare are not counted. Taxes of 30000 and 10000 cents on a gross of
// 200000 give 40000 * 10000 / 200000 = 2000, which is 20%. A gross of zero gives a rate of 0
// instead of a division by zero.
tl::expected<std::int64_t, PaystubError> income_tax_rate_bp(const Paystub& stub) {
  if (stub.gross.cents() <= 0) return 0;
  // Widened before the addition, so neither the sum nor the multiplication by 10000 can overflow
  // 64 bits.
  const __int128 taxes = static_cast<__int128>(stub.federal_tax.cents()) + stub.state_tax.cents();
  const auto rate = doc_text::to_int64(taxes * 10000 / stub.gross.cents());
  if (!rate) return tl::unexpected(PaystubError(PaystubError::Kind::TooLarge));
  return *rate;
}

}  // namespace fin_ingest::paystub
