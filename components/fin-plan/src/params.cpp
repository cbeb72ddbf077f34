// params.cpp: planning parameters, picks and the default assumptions.
#include "fin_plan/params.hpp"

#include <fmt/format.h>

namespace fin_plan::params {

// Holds named planning parameters, each a list of weighted options, and resolves one to a number.
// A `Parameter` is built through `make`, which finds the likeliest option once; `Assumptions`
// stores parameters by name, and `value` returns the picked option or, without a pick, the
// likeliest. Failures come back as a `ParamError`, whose text is built on request.
std::string ParamError::text() const {
  switch (kind_) {
    case Kind::Empty:
      return fmt::format("parameter '{}' needs at least one option", name_);
    case Kind::Unknown:
      return fmt::format("unknown parameter '{}'", name_);
    case Kind::NoOption:
      return fmt::format("parameter '{}' has no option '{}'", name_, label_);
  }
  return name_;
}

tl::expected<Parameter, ParamError> Parameter::make(std::string name,
                                                    std::vector<ParamOption> options) {
  // Refusing an empty list here is what lets `value` index the likeliest option without a check.
  if (options.empty()) return tl::unexpected(ParamError::empty(std::move(name)));
  Parameter p;
  p.name_ = std::move(name);
  p.options_ = std::move(options);
  for (std::size_t i = 1; i < p.options_.size(); ++i) {
    // The strict comparison gives a tie to the earlier option: weights 0.4, 0.4 and 0.2 choose the
    // first.
    if (p.options_[i].weight > p.options_[p.likeliest_].weight) p.likeliest_ = i;
  }
  return p;
}

std::vector<double> Parameter::probabilities() const {
  std::vector<double> out;
  out.reserve(options_.size());
  double sum = 0;
  for (const ParamOption& o : options_) {
    // Negative and NaN weights both fail this test and count as 0.
    out.push_back(o.weight > 0 ? o.weight : 0.0);
    sum += out.back();
  }
  // Weights needn't add up to 1: 2, 1 and 1 give 0.5, 0.25 and 0.25. If none is positive the
  // options share equally, which also avoids dividing by zero.
  for (double& p : out) p = sum > 0 ? p / sum : 1.0 / static_cast<double>(options_.size());
  return out;
}

const Assumptions& Assumptions::defaults() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const Assumptions table = [] {
    Assumptions a;
    const auto add = [&](std::string name, std::vector<ParamOption> options) {
      // The result is dereferenced unchecked, so a list added below must have at least one option.
      a.insert(*Parameter::make(std::move(name), std::move(options)));
    };
    // Without picks the weights in these lists choose age 95, a 4% real return, 11% volatility,
    // flat spending and a claim at 67; changing a weight can therefore change a plan's default.
    add("horizon_age", {{"Age 90", "Typical planning", 90, 0.4},
                        {"Age 95", "Conservative for couples", 95, 0.45},
                        {"Age 100", "Very conservative", 100, 0.15}});
    add("real_return", {{"Cautious", "Bond-heavy, low valuations", 0.02, 0.25},
                        {"Historical", "Long-run balanced portfolio, after inflation", 0.04, 0.5},
                        {"Optimistic", "All-equity long-run average", 0.06, 0.25}});
    add("return_volatility", {{"Balanced", "60/40 portfolio", 0.11, 0.5},
                              {"Aggressive", "90/10", 0.16, 0.3},
                              {"Gentle", "30/70", 0.07, 0.2}});
    add("spending_change", {{"Flat", "Real spending constant", 0, 0.5},
                            {"Declines", "Retiree spending typically falls ~1%/yr", -0.01, 0.3},
                            {"Rises", "Healthcare-driven", 0.01, 0.2}});
    add("ss_claim_age", {{"Age 62", "Earliest claim", 62, 0.2},
                         {"Age 67", "Full retirement age", 67, 0.55},
                         {"Age 70", "Maximum benefit", 70, 0.25}});
    return a;
  }();
  return table;
}

tl::expected<Parameter, ParamError> Assumptions::get(std::string_view name) const {
  const auto it = by_name_.find(name);
  if (it == by_name_.end()) return tl::unexpected(ParamError::unknown(std::string(name)));
  return it->second;
}

void Assumptions::insert(Parameter parameter) {
  // The name is copied out first because the parameter is moved into the map on the next line. An
  // entry of the same name is replaced.
  std::string name = parameter.name();
  by_name_.insert_or_assign(std::move(name), std::move(parameter));
}

tl::expected<double, ParamError> Assumptions::value(std::string_view name,
                                                    const Picks& picks) const {
  const auto it = by_name_.find(name);
  if (it == by_name_.end()) return tl::unexpected(ParamError::unknown(std::string(name)));
  const Parameter& p = it->second;
  const auto pick = picks.find(name);
  if (pick == picks.end()) return p.options()[p.likeliest()].value;
  for (const ParamOption& o : p.options()) {
    if (o.label == pick->second) return o.value;
  }
  // A pick whose label matches no option is an error; it doesn't fall back to the likeliest.
  return tl::unexpected(ParamError::no_option(std::string(name), pick->second));
}

}  // namespace fin_plan::params
