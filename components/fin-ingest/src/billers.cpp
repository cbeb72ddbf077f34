// billers.cpp: the table of known billers and the search for the one a text names first.
#include "fin_ingest/billers.hpp"

#include <array>
#include <string>

#include "doc_text.hpp"
#include "fin_core/text.hpp"

namespace fin_ingest::billers {

namespace {

using K = BillerKind;

// One alias list per row; the web domain, where a company is known by one, comes last.
constexpr std::string_view kChase[] = {"jpmorgan chase", "chase bank", "chase.com"};
// Aliases here must be in lower case, because find compares them with a lowered copy of the text;
// an alias with a capital could not match. The rows of kTable refer to these arrays, which
// therefore need to live as long as the table.
constexpr std::string_view kBofa[] = {"bank of america", "bankofamerica.com"};
constexpr std::string_view kWells[] = {"wells fargo", "wellsfargo.com"};
// The short form of the name is listed only as part of the web domain. A text that has just the
// short form does not match this row.
constexpr std::string_view kCiti[] = {"citibank", "citicards", "citi.com"};
// Lowering a text keeps its dots, so the spellings with and without them are two separate aliases.
constexpr std::string_view kUsBank[] = {"u.s. bank", "us bank", "usbank.com"};
constexpr std::string_view kPnc[] = {"pnc bank", "pnc.com"};
constexpr std::string_view kTruist[] = {"truist"};
constexpr std::string_view kTd[] = {"td bank", "td.com"};
constexpr std::string_view kAlly[] = {"ally bank", "ally.com"};
// The first name alone is not enough, as it is also a person's name; it has to be followed by the
// rest of the phrase or be part of the domain.
constexpr std::string_view kMarcus[] = {"marcus by goldman", "marcus.com"};
constexpr std::string_view kCitizens[] = {"citizens bank", "citizensbank.com"};
constexpr std::string_view kFifthThird[] = {"fifth third", "53.com"};
constexpr std::string_view kKey[] = {"keybank", "key.com"};
constexpr std::string_view kRegions[] = {"regions bank", "regions.com"};
// The first word is also a place and a family name, so it is listed only together with a second
// word or as a domain.
constexpr std::string_view kHuntington[] = {"huntington national", "huntington.com"};
constexpr std::string_view kMt[] = {"m&t bank", "mtb.com"};
constexpr std::string_view kBmo[] = {"bmo harris", "bmo.com"};
constexpr std::string_view kNavyFederal[] = {"navy federal", "navyfederal.org"};
constexpr std::string_view kUsaa[] = {"usaa"};
constexpr std::string_view kBecu[] = {"becu", "boeing employees credit union"};
constexpr std::string_view kSofi[] = {"sofi bank", "sofi.com"};
// Only the domain is listed. The bare name is an ordinary English word, and as an alias it could
// claim texts that have nothing to do with this row.
constexpr std::string_view kChime[] = {"chime.com"};
constexpr std::string_view kCapitalOne[] = {"capital one", "capitalone.com"};
constexpr std::string_view kAmex[] = {"american express", "americanexpress.com"};
// Each alias adds something to the ordinary verb, so a sentence such as "discover new ways to
// save" does not match.
constexpr std::string_view kDiscover[] = {"discover bank", "discover card", "discover it",
                                          "discover.com"};
constexpr std::string_view kSynchrony[] = {"synchrony"};
constexpr std::string_view kBarclays[] = {"barclays"};
// The second alias is the full name of a bank, yet it leads to this row: a text that names only
// that bank is treated as coming from a CardIssuer, not a Bank.
constexpr std::string_view kAppleCard[] = {"apple card", "goldman sachs bank usa"};
constexpr std::string_view kBilt[] = {"bilt"};
constexpr std::string_view kFidelity[] = {"fidelity investments", "fidelity brokerage",
                                          "fidelity.com"};
constexpr std::string_view kSchwab[] = {"charles schwab", "schwab.com"};
constexpr std::string_view kVanguard[] = {"vanguard"};
// The name is written with and without its asterisk, and lowering does not make the two equal, so
// both are listed.
constexpr std::string_view kEtrade[] = {"e*trade", "etrade"};
// Two business names share one row, and both are shown under the row's shorter display name.
constexpr std::string_view kMerrill[] = {"merrill lynch", "merrill edge"};
constexpr std::string_view kMorganStanley[] = {"morgan stanley"};
constexpr std::string_view kRobinhood[] = {"robinhood"};
constexpr std::string_view kIbkr[] = {"interactive brokers"};
constexpr std::string_view kTiaa[] = {"tiaa"};
constexpr std::string_view kEmpower[] = {"empower retirement", "empower.com"};
constexpr std::string_view kTRowe[] = {"t. rowe price", "troweprice.com"};
constexpr std::string_view kEdwardJones[] = {"edward jones"};
constexpr std::string_view kBetterment[] = {"betterment"};
constexpr std::string_view kWealthfront[] = {"wealthfront"};
constexpr std::string_view kPse[] = {"puget sound energy", "pse.com"};
constexpr std::string_view kCityLight[] = {"seattle city light"};
constexpr std::string_view kSpu[] = {"seattle public utilities"};
constexpr std::string_view kPge[] = {"pacific gas and electric", "pg&e", "pge.com"};
// The first two words are shared with the row for the gas company of the same region. The third
// word tells them apart, so neither alias may be shortened to the common part.
constexpr std::string_view kSce[] = {"southern california edison", "sce.com"};
// Stops before the "&" of the full name, so that texts with "&" and texts with "and" both match.
constexpr std::string_view kSdge[] = {"san diego gas", "sdge.com"};
constexpr std::string_view kSoCalGas[] = {"southern california gas", "socalgas"};
constexpr std::string_view kConEd[] = {"con edison", "consolidated edison", "coned.com"};
constexpr std::string_view kDuke[] = {"duke energy"};
constexpr std::string_view kDominion[] = {"dominion energy"};
// Here the joining word stands in the middle of the alias, so both "&" and "and" have to be
// spelled out.
constexpr std::string_view kFpl[] = {"florida power & light", "florida power and light", "fpl.com"};
constexpr std::string_view kGeorgiaPower[] = {"georgia power"};
constexpr std::string_view kXcel[] = {"xcel energy"};
constexpr std::string_view kComEd[] = {"commonwealth edison", "comed.com"};
constexpr std::string_view kPeco[] = {"peco energy", "peco.com"};
constexpr std::string_view kNationalGrid[] = {"national grid"};
constexpr std::string_view kEversource[] = {"eversource"};
// Only the full name is listed. Its initials would be easy to confuse with those in the aliases of
// another electric company above.
constexpr std::string_view kPortlandGeneral[] = {"portland general electric"};
constexpr std::string_view kPacificPower[] = {"pacific power", "pacificpower.net"};
constexpr std::string_view kAvista[] = {"avista"};
constexpr std::string_view kAps[] = {"arizona public service", "aps.com"};
constexpr std::string_view kDte[] = {"dte energy"};
constexpr std::string_view kConsumers[] = {"consumers energy"};
constexpr std::string_view kAmeren[] = {"ameren"};
constexpr std::string_view kEntergy[] = {"entergy"};
constexpr std::string_view kCenterPoint[] = {"centerpoint energy"};
constexpr std::string_view kAmWater[] = {"american water", "amwater.com"};
constexpr std::string_view kWm[] = {"waste management", "wm.com"};
constexpr std::string_view kRepublic[] = {"republic services"};
constexpr std::string_view kVerizon[] = {"verizon"};
constexpr std::string_view kAtt[] = {"at&t", "att.com"};
constexpr std::string_view kTMobile[] = {"t-mobile", "t-mobile.com"};
constexpr std::string_view kMint[] = {"mint mobile"};
// Like the other row that has only a domain, this one has an everyday word for a name, and
// "visible" alone does not match.
constexpr std::string_view kVisible[] = {"visible.com"};
// Two names for one service: a text with either one gets the same display name, so the name shown
// may differ from the one printed on the bill.
constexpr std::string_view kXfinity[] = {"xfinity", "comcast"};
// The single word is left out, since it has a common meaning of its own; a second word or the
// domain is needed.
constexpr std::string_view kSpectrum[] = {"charter communications", "spectrum internet",
                                          "spectrum.com"};
constexpr std::string_view kCox[] = {"cox communications", "cox.com"};
constexpr std::string_view kOptimum[] = {"optimum", "altice"};
// The second alias is a different company name that is shown under the first.
constexpr std::string_view kCenturyLink[] = {"centurylink", "lumen technologies"};
constexpr std::string_view kFrontier[] = {"frontier communications", "frontier.com"};
constexpr std::string_view kZiply[] = {"ziply"};
constexpr std::string_view kGoogleFiber[] = {"google fiber"};
constexpr std::string_view kDirectv[] = {"directv"};
constexpr std::string_view kDish[] = {"dish network"};
constexpr std::string_view kStateFarm[] = {"state farm"};
constexpr std::string_view kGeico[] = {"geico"};
// An ordinary adjective by itself, so it counts only with an insurance word after it or as a
// domain.
constexpr std::string_view kProgressive[] = {"progressive casualty", "progressive insurance",
                                             "progressive.com"};
constexpr std::string_view kAllstate[] = {"allstate"};
constexpr std::string_view kLibertyMutual[] = {"liberty mutual"};
constexpr std::string_view kFarmers[] = {"farmers insurance"};
// "Nationwide" alone, as in "nationwide coverage", is not an alias and does not match.
constexpr std::string_view kNationwide[] = {"nationwide mutual", "nationwide.com"};
constexpr std::string_view kTravelers[] = {"travelers insurance", "travelers.com"};
constexpr std::string_view kAmFam[] = {"american family insurance", "amfam"};
constexpr std::string_view kPemco[] = {"pemco"};
constexpr std::string_view kKaiser[] = {"kaiser permanente"};
constexpr std::string_view kUnited[] = {"unitedhealthcare", "united healthcare"};
// This general name can also be part of a regional insurer's name. When the regional word is
// printed first, that insurer's row wins in find, because its alias starts earlier in the text.
constexpr std::string_view kBcbs[] = {"blue cross", "bcbs"};
constexpr std::string_view kPremera[] = {"premera"};
constexpr std::string_view kRegence[] = {"regence"};
constexpr std::string_view kAetna[] = {"aetna"};
constexpr std::string_view kCigna[] = {"cigna"};
constexpr std::string_view kHumana[] = {"humana"};
// The bare word is left out because health insurers' papers may mention the programme without
// being its bill.
constexpr std::string_view kMedicare[] = {"medicare premium bill", "medicare.gov"};
constexpr std::string_view kRocket[] = {"rocket mortgage"};
constexpr std::string_view kMrCooper[] = {"mr. cooper", "mrcooper.com"};
constexpr std::string_view kNavient[] = {"navient"};
constexpr std::string_view kNelnet[] = {"nelnet"};
constexpr std::string_view kMohela[] = {"mohela"};

// Each row has the name to display, its aliases and its kind. The size is written out and has to
// change with the rows: one row too many does not compile, while one too few would leave a blank
// entry at the end. Row order matters in find only when two aliases match at the same position
// with the same length; then the earlier row stays.
const std::array<Known, 111> kTable{{
    {"Chase", kChase, K::Bank},
    {"Bank of America", kBofa, K::Bank},
    {"Wells Fargo", kWells, K::Bank},
    {"Citibank", kCiti, K::Bank},
    {"U.S. Bank", kUsBank, K::Bank},
    {"PNC Bank", kPnc, K::Bank},
    {"Truist", kTruist, K::Bank},
    {"TD Bank", kTd, K::Bank},
    {"Ally Bank", kAlly, K::Bank},
    {"Marcus by Goldman Sachs", kMarcus, K::Bank},
    {"Citizens Bank", kCitizens, K::Bank},
    {"Fifth Third Bank", kFifthThird, K::Bank},
    {"KeyBank", kKey, K::Bank},
    {"Regions Bank", kRegions, K::Bank},
    {"Huntington Bank", kHuntington, K::Bank},
    {"M&T Bank", kMt, K::Bank},
    {"BMO", kBmo, K::Bank},
    {"Navy Federal Credit Union", kNavyFederal, K::Bank},
    {"USAA", kUsaa, K::Bank},
    {"BECU", kBecu, K::Bank},
    {"SoFi", kSofi, K::Bank},
    {"Chime", kChime, K::Bank},
    {"Capital One", kCapitalOne, K::CardIssuer},
    {"American Express", kAmex, K::CardIssuer},
    {"Discover", kDiscover, K::CardIssuer},
    {"Synchrony Bank", kSynchrony, K::CardIssuer},
    {"Barclays", kBarclays, K::CardIssuer},
    {"Apple Card", kAppleCard, K::CardIssuer},
    {"Bilt", kBilt, K::CardIssuer},
    {"Fidelity Investments", kFidelity, K::Broker},
    {"Charles Schwab", kSchwab, K::Broker},
    {"Vanguard", kVanguard, K::Broker},
    {"E*TRADE", kEtrade, K::Broker},
    {"Merrill", kMerrill, K::Broker},
    {"Morgan Stanley", kMorganStanley, K::Broker},
    {"Robinhood", kRobinhood, K::Broker},
    {"Interactive Brokers", kIbkr, K::Broker},
    {"TIAA", kTiaa, K::Broker},
    {"Empower", kEmpower, K::Broker},
    {"T. Rowe Price", kTRowe, K::Broker},
    {"Edward Jones", kEdwardJones, K::Broker},
    {"Betterment", kBetterment, K::Broker},
    {"Wealthfront", kWealthfront, K::Broker},
    {"Puget Sound Energy", kPse, K::Utility},
    {"Seattle City Light", kCityLight, K::Utility},
    {"Seattle Public Utilities", kSpu, K::Utility},
    {"Pacific Gas and Electric", kPge, K::Utility},
    {"Southern California Edison", kSce, K::Utility},
    {"San Diego Gas & Electric", kSdge, K::Utility},
    {"SoCalGas", kSoCalGas, K::Utility},
    {"Con Edison", kConEd, K::Utility},
    {"Duke Energy", kDuke, K::Utility},
    {"Dominion Energy", kDominion, K::Utility},
    {"Florida Power & Light", kFpl, K::Utility},
    {"Georgia Power", kGeorgiaPower, K::Utility},
    {"Xcel Energy", kXcel, K::Utility},
    {"ComEd", kComEd, K::Utility},
    {"PECO", kPeco, K::Utility},
    {"National Grid", kNationalGrid, K::Utility},
    {"Eversource", kEversource, K::Utility},
    {"Portland General Electric", kPortlandGeneral, K::Utility},
    {"Pacific Power", kPacificPower, K::Utility},
    {"Avista", kAvista, K::Utility},
    {"Arizona Public Service", kAps, K::Utility},
    {"DTE Energy", kDte, K::Utility},
    {"Consumers Energy", kConsumers, K::Utility},
    {"Ameren", kAmeren, K::Utility},
    {"Entergy", kEntergy, K::Utility},
    {"CenterPoint Energy", kCenterPoint, K::Utility},
    {"American Water", kAmWater, K::Utility},
    {"Waste Management", kWm, K::Utility},
    {"Republic Services", kRepublic, K::Utility},
    {"Verizon", kVerizon, K::Phone},
    {"AT&T", kAtt, K::Phone},
    {"T-Mobile", kTMobile, K::Phone},
    {"Mint Mobile", kMint, K::Phone},
    {"Visible", kVisible, K::Phone},
    {"Xfinity", kXfinity, K::Internet},
    {"Spectrum", kSpectrum, K::Internet},
    {"Cox Communications", kCox, K::Internet},
    {"Optimum", kOptimum, K::Internet},
    {"CenturyLink", kCenturyLink, K::Internet},
    {"Frontier Communications", kFrontier, K::Internet},
    {"Ziply Fiber", kZiply, K::Internet},
    {"Google Fiber", kGoogleFiber, K::Internet},
    {"DIRECTV", kDirectv, K::Internet},
    {"DISH Network", kDish, K::Internet},
    {"State Farm", kStateFarm, K::Insurer},
    {"GEICO", kGeico, K::Insurer},
    {"Progressive", kProgressive, K::Insurer},
    {"Allstate", kAllstate, K::Insurer},
    {"Liberty Mutual", kLibertyMutual, K::Insurer},
    {"Farmers Insurance", kFarmers, K::Insurer},
    {"Nationwide", kNationwide, K::Insurer},
    {"Travelers", kTravelers, K::Insurer},
    {"American Family Insurance", kAmFam, K::Insurer},
    {"PEMCO", kPemco, K::Insurer},
    {"Kaiser Permanente", kKaiser, K::Insurer},
    {"UnitedHealthcare", kUnited, K::Insurer},
    {"Blue Cross Blue Shield", kBcbs, K::Insurer},
    {"Premera Blue Cross", kPremera, K::Insurer},
    {"Regence", kRegence, K::Insurer},
    {"Aetna", kAetna, K::Insurer},
    {"Cigna", kCigna, K::Insurer},
    {"Humana", kHumana, K::Insurer},
    {"Medicare", kMedicare, K::Insurer},
    {"Rocket Mortgage", kRocket, K::LoanServicer},
    {"Mr. Cooper", kMrCooper, K::LoanServicer},
    {"Navient", kNavient, K::LoanServicer},
    {"Nelnet", kNelnet, K::LoanServicer},
    {"MOHELA", kMohela, K::LoanServicer},
}};

}  // namespace

// The span points at the static table, so the caller may keep it and must not expect a copy.
std::span<const Known> table() {
  return kTable;
}

// Gives the kind of bill that a biller's type implies by itself. kind_of asks for it only after
// the words of the text have settled nothing.
std::string_view bill_kind(BillerKind kind) {
  switch (kind) {
    case K::CardIssuer:
      return "Credit card";
    case K::Phone:
      return "Phone";
    case K::Internet:
      return "Internet";
    case K::Insurer:
      return "Insurance";
    // These types do not fix the kind: a utility may bill for power, gas or water, and a bank for
    // a card or a mortgage. The empty result leaves the kind open instead of guessing.
    case K::Bank:
    case K::Broker:
    case K::Utility:
    // The cases are listed in full, without a default, so that compilers which check switches over
    // enums can warn when a new kind is added and not handled here.
    case K::LoanServicer:
      return {};
  }
  // Reached only if `kind` holds a value outside the named ones; it makes sure that every path
  // returns.
  return {};
}

// The alias that starts earliest in the text decides, whatever its row. If one alias is found at
// 29 and another at 9, the one at 9 wins even when its row comes later in the table. This suits
// bills and statements, where the sender tends to be named before others.
std::optional<Known> find(std::string_view text) {
  // Positions below are offsets in this lowered copy. They are compared only with each other and
  // must not be used to cut the original text.
  const std::string lower = fin_core::text::to_lower(text);
  const Known* best = nullptr;
  // Both values mean nothing until `best` is set, which is why the test below checks `best` first.
  std::size_t best_at = 0, best_len = 0;
  // There is no early exit: a later row may still have an alias that stands nearer the start of
  // the text.
  for (const Known& row : kTable) {
    for (std::string_view alias : row.aliases) {
      const std::size_t at = doc_text::find_word(lower, alias);
      if (at == std::string_view::npos) continue;
      // At equal positions the longer alias wins, as it matches more of the text and is the more
      // specific name. The strict comparison keeps the earlier find on a full tie.
      if (!best || at < best_at || (at == best_at && alias.size() > best_len)) {
        best = &row;
        best_at = at;
        best_len = alias.size();
      }
    }
  }
  // With no result, the callers in the bill reader fall back on guessing a name from the header
  // lines.
  if (!best) return std::nullopt;
  // Returns a copy of the row, but its aliases still refer to the static arrays above, so it stays
  // usable after `text` is gone.
  return *best;
}

}  // namespace fin_ingest::billers
