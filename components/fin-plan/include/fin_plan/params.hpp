// fin_plan/params.hpp: the plan's uncertain assumptions as parameters with a few named options
// each (a value and a prior weight), the user's picks among them, and the five defaults: real
// return, return volatility, horizon age, spending change and Social Security claiming age.
// Plain values, safe to share read-only.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace fin_plan::params {

struct ParamOption {
  std::string label;
  std::string description;
  double value = 0;
  double weight = 0;  // prior weight
  bool operator==(const ParamOption&) const = default;
};

class ParamError {
 public:
  enum class Kind { Empty, Unknown, NoOption };
  static ParamError empty(std::string name) { return {Kind::Empty, std::move(name), {}}; }
  static ParamError unknown(std::string name) { return {Kind::Unknown, std::move(name), {}}; }
  static ParamError no_option(std::string name, std::string label) {
    return {Kind::NoOption, std::move(name), std::move(label)};
  }
  Kind kind() const { return kind_; }
  // "parameter '{}' needs at least one option", "unknown parameter '{}'", "parameter '{}' has no
  // option '{}'".
  std::string text() const;
  bool operator==(const ParamError&) const = default;

 private:
  ParamError(Kind kind, std::string name, std::string label)
      : kind_(kind), name_(std::move(name)), label_(std::move(label)) {}
  Kind kind_;
  std::string name_;
  std::string label_;
};

class Parameter {
 public:
  // Fails with `Empty` for no options.
  [[nodiscard]] static tl::expected<Parameter, ParamError> make(std::string name,
                                                                std::vector<ParamOption> options);
  const std::string& name() const { return name_; }
  const std::vector<ParamOption>& options() const { return options_; }
  // The option with the largest weight, the first of equal ones.
  std::size_t likeliest() const { return likeliest_; }
  // Each weight floored at 0 over the floored sum; equal shares when that sum is not above 0.
  std::vector<double> probabilities() const;
  bool operator==(const Parameter&) const = default;

 private:
  Parameter() = default;
  std::string name_;
  std::vector<ParamOption> options_;
  std::size_t likeliest_ = 0;
};

// Parameter name to option label.
using Picks = std::map<std::string, std::string, std::less<>>;

class Assumptions {
 public:
  // "horizon_age", "real_return", "return_volatility", "spending_change", "ss_claim_age".
  static const Assumptions& defaults();

  [[nodiscard]] tl::expected<Parameter, ParamError> get(std::string_view name) const;
  // Replaces a parameter of the same name.
  void insert(Parameter parameter);
  // The picked option's value, else the likeliest option's; `Unknown` for a name that is no
  // parameter, `NoOption` for a pick no option carries.
  [[nodiscard]] tl::expected<double, ParamError> value(std::string_view name,
                                                       const Picks& picks) const;
  const std::map<std::string, Parameter, std::less<>>& parameters() const { return by_name_; }
  bool operator==(const Assumptions&) const = default;

 private:
  std::map<std::string, Parameter, std::less<>> by_name_;
};

}  // namespace fin_plan::params
