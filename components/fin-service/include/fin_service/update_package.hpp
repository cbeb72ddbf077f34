// fin_service/update_package.hpp: fetching a release's package into the Updates folder and
// keeping it only once its minisign signature is verified. Installing is left to the package
// manager: the staged file is "marlow-{version}.deb", mode 0600.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"
#include "fin_service/minisign.hpp"
#include "fin_service/update_feed.hpp"

namespace fin_service::updates {

// The package size the download takes at most.
inline constexpr std::uint64_t max_package_bytes = 512ull * 1024 * 1024;

struct Staged {
  std::string version;
  std::filesystem::path file;

  nlohmann::ordered_json to_json() const;  // {"version","file"}
};

class InstallError {
 public:
  enum class Kind { Download, Install };
  InstallError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  // "The update could not be downloaded: {}" or "The update could not be installed: {}".
  std::string text() const;

 private:
  Kind kind_;
  std::string detail_;
};

// "marlow-{version}.deb" for a version that reads as a semantic version; none otherwise, so
// no feed text can name another path.
std::optional<std::string> staged_name(std::string_view version);

// Called after every received piece with the bytes so far and the announced total.
using OnProgress =
    std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// Stages `release` in `folder` (made 0700 when missing). A staged file of the same release is
// verified again and answered without downloading. Otherwise the https package is downloaded
// into a hidden file, capped at `max_package_bytes`, verified against `key`, and only then
// renamed to its staged name. On any error nothing new is left in the folder.
[[nodiscard]] tl::expected<Staged, InstallError> stage(fin_core::ports::HttpClient& client,
                                                       const std::filesystem::path& folder,
                                                       const Release& release,
                                                       const minisign::PublicKey& key,
                                                       const OnProgress& on_progress);

// At start: removes staged packages whose version is not newer than the running one, and
// hidden downloads an interrupted run left behind. Other files are not touched.
void remove_stale(const std::filesystem::path& folder, std::string_view running_version);

}  // namespace fin_service::updates
