// household.cpp: the household's member tables, its JSON forms, ids, the example household and
// the upgrade of the older flat record.
#include "fin_app/household/household.hpp"

#include <array>
#include <cstdlib>
#include <set>

#include <sodium.h>

#include "fin_core/text.hpp"
#include "fin_db/owners.hpp"
#include "fin_log/log.hpp"

namespace fin_core::json::rows {

namespace h = fin_app::household;

// Defines how household records map to JSON, reads current and older stored forms, builds the
// example household and gives rows their ids. Each table pairs JSON keys with struct members, and
// the read and write methods further down are thin calls that go through those tables. Stored text
// is tried in the current form first and then in the older flat form, which is converted to a
// household with one person. Rows made by that conversion carry no ids, so they need the id pass,
// which also repairs blank and repeated ids and tries to keep people's ids steady between saves.
#define FIN_TABLE(ROW, ...)                           \
  const Table<h::ROW>& RowTable<h::ROW>::get() {      \
    using R = h::ROW;                                 \
    static const Table<R> table{#ROW, {__VA_ARGS__}}; \
    return table;                                     \
  }

// Each use of the macro defines one get() whose table is a function-local static: it is built on
// the first call, exactly once even if threads race, and the returned reference stays valid
// afterwards. R is the row type inside the expansion, which is why the entries can say &R::id. The
// quoted keys are the names used in stored text, so renaming a struct member is harmless if its
// key stays, while changing a key means older records no longer match it.
FIN_TABLE(PersonRow,                                         //
          member("id", &R::id, false),                       //
          member("name", &R::name, true),                    //
          member("birthDate", &R::birthDate, true),          //
          member("retireAge", &R::retireAge, true),          //
          member("ssAnnualCents", &R::ssAnnualCents, true),  //
          member("relationship", &R::relationship, false, Write::Present))

FIN_TABLE(ChangeRow,                                                //
          member("year", &R::year, true),                           //
          member("setCents", &R::setCents, false, Write::Present),  //
          member("stepBp", &R::stepBp, false, Write::Present),      //
          member("growthBp", &R::growthBp, false, Write::Present),  //
          member("note", &R::note, false, Write::NonEmpty))

FIN_TABLE(StreamRow,                                                    //
          member("id", &R::id, false, Write::NonEmpty),                 //
          member("label", &R::label, true),                             //
          member("person", &R::person, true),                           //
          member("annualCents", &R::annualCents, true),                 //
          member("selfEmployed", &R::selfEmployed, false),              //
          member("startYear", &R::startYear, false),                    //
          member("endYear", &R::endYear, false),                        //
          member("contributionCents", &R::contributionCents, false),    //
          member("kind", &R::kind, false),                              //
          member("employerMatchCents", &R::employerMatchCents, false),  //
          member("hsaCents", &R::hsaCents, false),                      //
          member("growthBp", &R::growthBp, false, Write::Present),      //
          member("limitCents", &R::limitCents, false, Write::Present),  //
          member("changes", &R::changes, false, Write::NonEmpty))

FIN_TABLE(ChildRow,                                                         //
          member("id", &R::id, false, Write::NonEmpty),                     //
          member("name", &R::name, true),                                   //
          member("birthYear", &R::birthYear, true),                         //
          member("birthDate", &R::birthDate, false, Write::Present),        //
          member("relationship", &R::relationship, false, Write::Present),  //
          member("collegeAge", &R::collegeAge, false, Write::Present),      //
          member("collegeYears", &R::collegeYears, false, Write::Present),  //
          member("childcareCents", &R::childcareCents, false),              //
          member("collegeCents", &R::collegeCents, false))

FIN_TABLE(EventRow,                                      //
          member("id", &R::id, false, Write::NonEmpty),  //
          member("label", &R::label, true),              //
          member("year", &R::year, true),                //
          member("cents", &R::cents, true),              //
          member("off", &R::off, false, Write::True),    //
          member("payFrom", &R::payFrom, false, Write::Present))

FIN_TABLE(HomeRow,                                                          //
          member("valueCents", &R::valueCents, true),                       //
          member("basisCents", &R::basisCents, true),                       //
          member("mortgageBalanceCents", &R::mortgageBalanceCents, true),   //
          member("mortgageRateBp", &R::mortgageRateBp, true),               //
          member("mortgageYearsLeft", &R::mortgageYearsLeft, true),         //
          member("sellYear", &R::sellYear, false),                          //
          member("sellingCostBp", &R::sellingCostBp, false),                //
          member("replacementCostCents", &R::replacementCostCents, false),  //
          member("rentAfterCents", &R::rentAfterCents, false))

FIN_TABLE(HealthRow,                                                 //
          member("pre65Cents", &R::pre65Cents, true),                //
          member("post65Cents", &R::post65Cents, true),              //
          member("excessInflationBp", &R::excessInflationBp, true),  //
          member("ltcStartAge", &R::ltcStartAge, true),              //
          member("ltcYears", &R::ltcYears, true),                    //
          member("ltcAnnualCents", &R::ltcAnnualCents, true),        //
          member("ltcChanceBp", &R::ltcChanceBp, true))

FIN_TABLE(ReplacementRow,                                             //
          member("id", &R::id, false, Write::NonEmpty),               //
          member("label", &R::label, true),                           //
          member("cents", &R::cents, true),                           //
          member("everyYears", &R::everyYears, true),                 //
          member("firstYear", &R::firstYear, false, Write::Present),  //
          member("endAge", &R::endAge, false, Write::Present),        //
          member("growthBp", &R::growthBp, false, Write::Present),    //
          member("off", &R::off, false, Write::True))

FIN_TABLE(SurvivorRow,                                                  //
          member("on", &R::on, false, Write::True),                     //
          member("person", &R::person, false),                          //
          member("deathAge", &R::deathAge, false, Write::Present),      //
          member("spendingBp", &R::spendingBp, false, Write::Present),  //
          member("pensionBp", &R::pensionBp, false, Write::Present),    //
          member("finalCents", &R::finalCents, false, Write::Present),  //
          member("insuranceCents", &R::insuranceCents, false, Write::NonZero))

FIN_TABLE(TaxLawRow,                                        //
          member("on", &R::on, true),                       //
          member("preset", &R::preset, true),               //
          member("fromYear", &R::fromYear, true),           //
          member("rateChangeBp", &R::rateChangeBp, false),  //
          member("pre2018Rates", &R::pre2018Rates, false),  //
          member("deductionChangeBp", &R::deductionChangeBp, false))

FIN_TABLE(GlideRow,                                        //
          member("on", &R::on, true),                      //
          member("startStockBp", &R::startStockBp, true),  //
          member("endStockBp", &R::endStockBp, true),      //
          member("startAge", &R::startAge, true),          //
          member("endAge", &R::endAge, true))

FIN_TABLE(HoldRow,                                                        //
          member("taxable", &R::taxable, false, Write::Present),          //
          member("traditional", &R::traditional, false, Write::Present),  //
          member("roth", &R::roth, false, Write::Present))

FIN_TABLE(MoveRow,                         //
          member("year", &R::year, true),  //
          member("state", &R::state, true))

FIN_TABLE(LegacyHousehold,                                           //
          member("birthDate", &R::birthDate, true),                  //
          member("retireAge", &R::retireAge, true),                  //
          member("filing", &R::filing, true),                        //
          member("state", &R::state, true),                          //
          member("salaryCents", &R::salaryCents, true),              //
          member("contributionCents", &R::contributionCents, true),  //
          member("spendingCents", &R::spendingCents, true),          //
          member("cashCents", &R::cashCents, true),                  //
          member("taxableCents", &R::taxableCents, true),            //
          member("traditionalCents", &R::traditionalCents, true),    //
          member("rothCents", &R::rothCents, true),                  //
          member("ssAnnualCents", &R::ssAnnualCents, true),          //
          member("picks", &R::picks, false))

FIN_TABLE(Household,                                                                    //
          member("people", &R::people, true),                                           //
          member("streams", &R::streams, true),                                         //
          member("filing", &R::filing, true),                                           //
          member("state", &R::state, true),                                             //
          member("spendingCents", &R::spendingCents, true),                             //
          member("events", &R::events, false),                                          //
          member("cashCents", &R::cashCents, true),                                     //
          member("taxableCents", &R::taxableCents, true),                               //
          member("traditionalCents", &R::traditionalCents, true),                       //
          member("rothCents", &R::rothCents, true),                                     //
          member("picks", &R::picks, false),                                            //
          member("spendingRule", &R::spendingRule, false),                              //
          member("withdrawalOrder", &R::withdrawalOrder, false),                        //
          member("medicare", &R::medicare, false),                                      //
          member("health", &R::health, false),                                          //
          member("givingCents", &R::givingCents, false),                                //
          member("home", &R::home, false),                                              //
          member("children", &R::children, false),                                      //
          member("locality", &R::locality, false),                                      //
          member("healthDetail", &R::healthDetail, false),                              //
          member("traditionalFirstBp", &R::traditionalFirstBp, false),                  //
          member("needsCents", &R::needsCents, false, Write::Present),                  //
          member("moveTo", &R::moveTo, false, Write::Present),                          //
          member("hold", &R::hold, false, Write::Present),                              //
          member("estate", &R::estate, false, Write::Present),                          //
          member("replacements", &R::replacements, false, Write::NonEmpty),             //
          member("survivor", &R::survivor, false, Write::Present),                      //
          member("spendingGrowthBp", &R::spendingGrowthBp, false, Write::Present),      //
          member("spendingLimitCents", &R::spendingLimitCents, false, Write::Present),  //
          member("spendingChanges", &R::spendingChanges, false, Write::NonEmpty),       //
          member("studentLoans", &R::studentLoans, false, Write::NonEmpty),             //
          member("glide", &R::glide, false, Write::Present),                            //
          member("taxLaw", &R::taxLaw, false, Write::Present))

#undef FIN_TABLE

}  // namespace fin_core::json::rows

namespace fin_app::household {

namespace rows = fin_core::json::rows;

constexpr std::string_view kLogTarget = "household";

// A birth date that parses wins over the separate birthYear field. With birthDate \"2012-03-04\"
// and birthYear 2011 the result is 2012. A missing, blank or unreadable date falls back to
// birthYear without an error. The student-loan code uses this to decide which children count in a
// year.
std::int32_t ChildRow::birth_year() const {
  if (birthDate) {
    const std::string trimmed = fin_core::text::trim(*birthDate);
    if (!trimmed.empty())
      if (const auto d = fin_core::day::parse_day(trimmed)) return fin_core::day::year_of(*d);
  }
  return birthYear;
}

// Accepts only the current form. Text that may be an older flat record should go through
// from_json, which tries this first.
tl::expected<Household, std::string> Household::deserialize(std::string_view text) {
  return rows::from_text<Household>(text);
}
tl::expected<Household, std::string> Household::deserialize_value(const Json& value) {
  return rows::from_value<Household>(value);
}
std::string Household::serialize() const {
  return rows::to_text(*this);
}
std::string Household::serialize_pretty() const {
  return rows::to_pretty(*this);
}
Json Household::to_value() const {
  return rows::to_value(*this);
}

// Reads the flat record as it stands, without converting it; from_json passes the result on to
// from.
tl::expected<LegacyHousehold, std::string> read_legacy(std::string_view text) {
  return rows::from_text<LegacyHousehold>(text);
}

// Tries the current form, then the flat one, and returns the first that reads. An older record
// therefore loads with no warning, and nothing is written back here: the caller gets a converted
// household in memory while the stored text stays as it was.
tl::expected<Household, std::string> Household::from_json(std::string_view text) {
  auto current = deserialize(text);
  if (current) return current;
  auto flat = read_legacy(text);
  if (flat) return from(std::move(*flat));
  // Reached only when both forms fail. The two reasons go to different places: the error from the
  // current form is logged, and the one from the flat form is returned to the caller. When looking
  // into a household that will not load, the log line is the one that describes the current
  // format.
  fin_log::warn(kLogTarget, "the stored household does not read: {}", current.error());
  return tl::unexpected(std::move(flat.error()));
}

// Takes the flat record by value so its strings and picks can be moved out instead of copied. The
// single person and the salary stream are left without ids, so give_ids has to run before anything
// refers to them by id. Household fields with no counterpart in the flat record keep their
// defaults.
Household Household::from(LegacyHousehold flat) {
  Household h;
  h.people.push_back(PersonRow{"", "You", std::move(flat.birthDate), flat.retireAge,
                               flat.ssAnnualCents, std::nullopt});
  // A salary of zero adds no stream at all. The yearly contribution lives on the salary stream, so
  // in that case it is not carried over either.
  if (flat.salaryCents > 0) {
    StreamRow salary;
    salary.label = "Salary";
    salary.annualCents = flat.salaryCents;
    salary.contributionCents = flat.contributionCents;
    h.streams.push_back(std::move(salary));
  }
  h.filing = std::move(flat.filing);
  h.state = std::move(flat.state);
  h.spendingCents = flat.spendingCents;
  h.cashCents = flat.cashCents;
  h.taxableCents = flat.taxableCents;
  h.traditionalCents = flat.traditionalCents;
  h.rothCents = flat.rothCents;
  h.picks = std::move(flat.picks);
  return h;
}

// Builds the example through the flat record, so it takes the same path as an upgraded household
// and also comes out without ids. Amounts are in cents: 18000000 is a salary of 180,000 dollars
// and 9000000 is spending of 90,000. The filing is married_joint but only one person is listed, so
// the survivor outlook adds its assumed partner to this household.
Household Household::sample() {
  LegacyHousehold flat;
  flat.birthDate = "1981-06-15";
  flat.retireAge = 62;
  flat.filing = "married_joint";
  flat.state = "TX";
  flat.salaryCents = 18000000;
  flat.contributionCents = 2350000;
  flat.spendingCents = 9000000;
  flat.cashCents = 3000000;
  flat.taxableCents = 15000000;
  flat.traditionalCents = 60000000;
  flat.rothCents = 12000000;
  flat.ssAnnualCents = 3800000;
  return from(std::move(flat));
}

// Returns 12 lowercase hex characters made from 6 random bytes, which gives 2^48 possible ids.
// Nothing here compares the result with existing ids; uniqueness rests on the size of that range.
std::string new_item_id() {
  // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on failure,
  // so repeated calls are fine and only a negative value is an error. The function has no way to
  // report failure, so the process stops rather than hand out ids without working randomness.
  if (sodium_init() < 0) {
    fin_log::error(kLogTarget, "system randomness");
    std::abort();
  }
  std::array<unsigned char, 6> raw{};
  randombytes_buf(raw.data(), raw.size());
  // Six bytes take 12 hex characters, and sodium_bin2hex also writes a closing zero byte, hence
  // 13. The returned string is cut at 12 to leave that byte out.
  std::array<char, 13> out{};
  sodium_bin2hex(out.data(), out.size(), raw.data(), raw.size());
  return std::string(out.data(), 12);
}

// An id counts as a person's only if it parses as an owner and that owner is not the joint one.
// The joint owner is refused because it stands for the couple together and could not tell one
// person from another. give_ids uses this to decide whether a person's id can stay.
bool is_person_key(std::string_view id) {
  const auto owner = fin_db::owners::Owner::parse(id);
  return owner && !owner->is_joint();
}

namespace {

// The first row holding an id keeps it, and later rows with the same id get a new one, so ids a, a
// and blank become a, new and new. An id of only spaces counts as blank. Unlike people's ids, kept
// ids are not trimmed, so \"a\" and \"a \" are treated as different. The set starts empty on each
// call, which means uniqueness is per list: a stream and an event may share an id.
template <class R>
bool fill_list(std::vector<R>& list, const IdMaker& make_id) {
  bool changed = false;
  std::set<std::string> seen;
  for (R& row : list) {
    if (fin_core::text::trim_view(row.id).empty() || seen.contains(row.id)) {
      row.id = make_id();
      changed = true;
    }
    seen.insert(row.id);
  }
  return changed;
}

}  // namespace

// Edits the household in place and returns true if any id was added or altered, so a caller can
// tell whether there is something new to store. previous may be null; it is used only to carry
// people's ids over, not those of the lists. make_id is passed in, so the source of new ids is the
// caller's choice.
bool give_ids(Household& h, const Household* previous, const IdMaker& make_id) {
  bool changed = fill_list(h.streams, make_id);
  // The call stands on the left of || on purpose. With changed first, a true value would
  // short-circuit and the remaining lists would never get their ids.
  changed = fill_list(h.events, make_id) || changed;
  changed = fill_list(h.children, make_id) || changed;
  changed = fill_list(h.replacements, make_id) || changed;
  changed = fill_list(h.studentLoans, make_id) || changed;

  // People are matched to the earlier household by position, which means something only when both
  // lists have the same length. After an addition or removal, index i may be somebody else, so the
  // old ids are not used at all.
  if (previous != nullptr && previous->people.size() != h.people.size()) previous = nullptr;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < h.people.size(); ++i) {
    PersonRow& person = h.people[i];
    // A usable id is kept in its trimmed form: owners are compared with the trimmed text.
    const std::string trimmed = fin_core::text::trim(person.id);
    // A person who already has a usable id keeps it wherever they now stand in the list. A
    // repeated id falls through to the code below, so the earlier person keeps it and the later
    // one gets another.
    if (is_person_key(trimmed) && !seen.contains(trimmed)) {
      if (trimmed != person.id) {
        person.id = trimmed;
        changed = true;
      }
      seen.insert(trimmed);
      continue;
    }
    std::string chosen;
    if (previous != nullptr) {
      // For a person without a usable id, the id held at the same position before is tried first,
      // so data tied to that id still points to them after an edit that dropped it.
      const std::string& before = previous->people[i].id;
      bool usable = !before.empty() && !seen.contains(before);
      // People further down have not been handled yet, so seen does not include their ids. Suppose
      // the ids were p1, p2 and are now blank, p1: giving p1 to the first row would take it from
      // the second, which really carries it. This scan prevents that, so the first row gets a
      // fresh id and the second keeps p1.
      for (std::size_t j = i + 1; usable && j < h.people.size(); ++j)
        usable = h.people[j].id != before;
      if (usable) chosen = before;
    }
    // Covers three situations: no earlier household to compare with, an empty id at that position,
    // or an old id that another person holds.
    if (chosen.empty()) chosen = make_id();
    person.id = chosen;
    seen.insert(chosen);
    changed = true;
  }
  return changed;
}

}  // namespace fin_app::household
