// billers.cpp: the table of known billers and the search for the one a text names first.
#include "fin_ingest/billers.hpp"

#include <array>
#include <string>

#include "doc_text.hpp"
#include "fin_core/text.hpp"

namespace fin_ingest::billers {

namespace {

using K = BillerKind;
using sv = std::string_view;

// One alias list per row; the web domain, where a company is known by one, comes last.
constexpr sv kChase[] = {"jpmorgan chase", "chase bank", "chase.com"};
constexpr sv kBofa[] = {"bank of america", "bankofamerica.com"};
constexpr sv kWells[] = {"wells fargo", "wellsfargo.com"};
constexpr sv kCiti[] = {"citibank", "citicards", "citi.com"};
constexpr sv kUsBank[] = {"u.s. bank", "us bank", "usbank.com"};
constexpr sv kPnc[] = {"pnc bank", "pnc.com"};
constexpr sv kTruist[] = {"truist"};
constexpr sv kTd[] = {"td bank", "td.com"};
constexpr sv kAlly[] = {"ally bank", "ally.com"};
constexpr sv kMarcus[] = {"marcus by goldman", "marcus.com"};
constexpr sv kCitizens[] = {"citizens bank", "citizensbank.com"};
constexpr sv kFifthThird[] = {"fifth third", "53.com"};
constexpr sv kKey[] = {"keybank", "key.com"};
constexpr sv kRegions[] = {"regions bank", "regions.com"};
constexpr sv kHuntington[] = {"huntington national", "huntington.com"};
constexpr sv kMt[] = {"m&t bank", "mtb.com"};
constexpr sv kBmo[] = {"bmo harris", "bmo.com"};
constexpr sv kNavyFederal[] = {"navy federal", "navyfederal.org"};
constexpr sv kUsaa[] = {"usaa"};
constexpr sv kBecu[] = {"becu", "boeing employees credit union"};
constexpr sv kSofi[] = {"sofi bank", "sofi.com"};
constexpr sv kChime[] = {"chime.com"};
constexpr sv kCapitalOne[] = {"capital one", "capitalone.com"};
constexpr sv kAmex[] = {"american express", "americanexpress.com"};
constexpr sv kDiscover[] = {"discover bank", "discover card", "discover it", "discover.com"};
constexpr sv kSynchrony[] = {"synchrony"};
constexpr sv kBarclays[] = {"barclays"};
constexpr sv kAppleCard[] = {"apple card", "goldman sachs bank usa"};
constexpr sv kBilt[] = {"bilt"};
constexpr sv kFidelity[] = {"fidelity investments", "fidelity brokerage", "fidelity.com"};
constexpr sv kSchwab[] = {"charles schwab", "schwab.com"};
constexpr sv kVanguard[] = {"vanguard"};
constexpr sv kEtrade[] = {"e*trade", "etrade"};
constexpr sv kMerrill[] = {"merrill lynch", "merrill edge"};
constexpr sv kMorganStanley[] = {"morgan stanley"};
constexpr sv kRobinhood[] = {"robinhood"};
constexpr sv kIbkr[] = {"interactive brokers"};
constexpr sv kTiaa[] = {"tiaa"};
constexpr sv kEmpower[] = {"empower retirement", "empower.com"};
constexpr sv kTRowe[] = {"t. rowe price", "troweprice.com"};
constexpr sv kEdwardJones[] = {"edward jones"};
constexpr sv kBetterment[] = {"betterment"};
constexpr sv kWealthfront[] = {"wealthfront"};
constexpr sv kPse[] = {"puget sound energy", "pse.com"};
constexpr sv kCityLight[] = {"seattle city light"};
constexpr sv kSpu[] = {"seattle public utilities"};
constexpr sv kPge[] = {"pacific gas and electric", "pg&e", "pge.com"};
constexpr sv kSce[] = {"southern california edison", "sce.com"};
constexpr sv kSdge[] = {"san diego gas", "sdge.com"};
constexpr sv kSoCalGas[] = {"southern california gas", "socalgas"};
constexpr sv kConEd[] = {"con edison", "consolidated edison", "coned.com"};
constexpr sv kDuke[] = {"duke energy"};
constexpr sv kDominion[] = {"dominion energy"};
constexpr sv kFpl[] = {"florida power & light", "florida power and light", "fpl.com"};
constexpr sv kGeorgiaPower[] = {"georgia power"};
constexpr sv kXcel[] = {"xcel energy"};
constexpr sv kComEd[] = {"commonwealth edison", "comed.com"};
constexpr sv kPeco[] = {"peco energy", "peco.com"};
constexpr sv kNationalGrid[] = {"national grid"};
constexpr sv kEversource[] = {"eversource"};
constexpr sv kPortlandGeneral[] = {"portland general electric"};
constexpr sv kPacificPower[] = {"pacific power", "pacificpower.net"};
constexpr sv kAvista[] = {"avista"};
constexpr sv kAps[] = {"arizona public service", "aps.com"};
constexpr sv kDte[] = {"dte energy"};
constexpr sv kConsumers[] = {"consumers energy"};
constexpr sv kAmeren[] = {"ameren"};
constexpr sv kEntergy[] = {"entergy"};
constexpr sv kCenterPoint[] = {"centerpoint energy"};
constexpr sv kAmWater[] = {"american water", "amwater.com"};
constexpr sv kWm[] = {"waste management", "wm.com"};
constexpr sv kRepublic[] = {"republic services"};
constexpr sv kVerizon[] = {"verizon"};
constexpr sv kAtt[] = {"at&t", "att.com"};
constexpr sv kTMobile[] = {"t-mobile", "t-mobile.com"};
constexpr sv kMint[] = {"mint mobile"};
constexpr sv kVisible[] = {"visible.com"};
constexpr sv kXfinity[] = {"xfinity", "comcast"};
constexpr sv kSpectrum[] = {"charter communications", "spectrum internet", "spectrum.com"};
constexpr sv kCox[] = {"cox communications", "cox.com"};
constexpr sv kOptimum[] = {"optimum", "altice"};
constexpr sv kCenturyLink[] = {"centurylink", "lumen technologies"};
constexpr sv kFrontier[] = {"frontier communications", "frontier.com"};
constexpr sv kZiply[] = {"ziply"};
constexpr sv kGoogleFiber[] = {"google fiber"};
constexpr sv kDirectv[] = {"directv"};
constexpr sv kDish[] = {"dish network"};
constexpr sv kStateFarm[] = {"state farm"};
constexpr sv kGeico[] = {"geico"};
constexpr sv kProgressive[] = {"progressive casualty", "progressive insurance", "progressive.com"};
constexpr sv kAllstate[] = {"allstate"};
constexpr sv kLibertyMutual[] = {"liberty mutual"};
constexpr sv kFarmers[] = {"farmers insurance"};
constexpr sv kNationwide[] = {"nationwide mutual", "nationwide.com"};
constexpr sv kTravelers[] = {"travelers insurance", "travelers.com"};
constexpr sv kAmFam[] = {"american family insurance", "amfam"};
constexpr sv kPemco[] = {"pemco"};
constexpr sv kKaiser[] = {"kaiser permanente"};
constexpr sv kUnited[] = {"unitedhealthcare", "united healthcare"};
constexpr sv kBcbs[] = {"blue cross", "bcbs"};
constexpr sv kPremera[] = {"premera"};
constexpr sv kRegence[] = {"regence"};
constexpr sv kAetna[] = {"aetna"};
constexpr sv kCigna[] = {"cigna"};
constexpr sv kHumana[] = {"humana"};
constexpr sv kMedicare[] = {"medicare premium bill", "medicare.gov"};
constexpr sv kRocket[] = {"rocket mortgage"};
constexpr sv kMrCooper[] = {"mr. cooper", "mrcooper.com"};
constexpr sv kNavient[] = {"navient"};
constexpr sv kNelnet[] = {"nelnet"};
constexpr sv kMohela[] = {"mohela"};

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

std::span<const Known> table() {
  return kTable;
}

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
    case K::Bank:
    case K::Broker:
    case K::Utility:
    case K::LoanServicer:
      return {};
  }
  return {};
}

std::optional<Known> find(std::string_view text) {
  const std::string lower = fin_core::text::to_lower(text);
  const Known* best = nullptr;
  std::size_t best_at = 0, best_len = 0;
  for (const Known& row : kTable) {
    for (sv alias : row.aliases) {
      const std::size_t at = doc_text::find_word(lower, alias);
      if (at == sv::npos) continue;
      if (!best || at < best_at || (at == best_at && alias.size() > best_len)) {
        best = &row;
        best_at = at;
        best_len = alias.size();
      }
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace fin_ingest::billers
