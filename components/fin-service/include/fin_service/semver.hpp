// fin_service/semver.hpp: semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) and their order.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fin_service::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, in order
  std::vector<std::string> build;  // build metadata identifiers, in order

  // The order of precedence: the three numbers, then the pre-release identifiers (a release
  // without any above one with them), then, to break a tie, the build metadata.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

// Reads the text strictly: no white space, no leading "v", no leading zeros in numbers or
// numeric pre-release identifiers, identifiers of ASCII letters, digits and "-" only.
std::optional<Version> parse(std::string_view text);

}  // namespace fin_service::semver
