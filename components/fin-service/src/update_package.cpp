// update_package.cpp: download into a hidden file, verify, then rename into the staged name.
#include "fin_service/update_package.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/text.hpp"

namespace fin_service::updates {

namespace fs = std::filesystem;

nlohmann::ordered_json Staged::to_json() const {
  nlohmann::ordered_json j;
  j["version"] = version;
  j["file"] = fin_core::text::valid_utf8(file.string());
  return j;
}

std::string InstallError::text() const {
  return (kind_ == Kind::Download ? "The update could not be downloaded: "
                                  : "The update could not be installed: ") +
         detail_;
}

std::optional<std::string> staged_name(std::string_view version) {
  if (!semver::parse(version)) return std::nullopt;
  return fmt::format("marlow-{}.deb", version);
}

namespace {

constexpr std::string_view download_marker = ".download-";

InstallError download_error(std::string detail) {
  return InstallError(InstallError::Kind::Download, std::move(detail));
}
InstallError install_error(std::string detail) {
  return InstallError(InstallError::Kind::Install, std::move(detail));
}

bool starts_with_https(std::string_view url) {
  return url.size() > 8 && fin_core::text::iequals_ascii(url.substr(0, 8), "https://");
}

// The hidden download, removed unless kept.
class HiddenFile {
 public:
  HiddenFile(const fs::path& folder, const std::string& name) {
    std::string pattern =
        (folder / ("." + name + std::string(download_marker) + "XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
    if (fd_ >= 0) path_ = pattern;
    err_ = errno;
  }
  HiddenFile(const HiddenFile&) = delete;
  HiddenFile& operator=(const HiddenFile&) = delete;
  ~HiddenFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool ok() const { return fd_ >= 0; }
  int error() const { return err_; }
  const fs::path& path() const { return path_; }

  bool write(std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t n = ::write(fd_, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err_ = errno;
        return false;
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool finish() {
    const bool synced = ::fsync(fd_) == 0;
    if (!synced) err_ = errno;
    const bool closed = ::close(fd_) == 0;
    if (synced && !closed) err_ = errno;
    fd_ = -1;
    return synced && closed;
  }
  bool keep_as(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      err_ = errno;
      return false;
    }
    path_.clear();
    return true;
  }

 private:
  int fd_ = -1;
  int err_ = 0;
  fs::path path_;
};

}  // namespace

tl::expected<Staged, InstallError> stage(fin_core::ports::HttpClient& client,
                                         const fs::path& folder, const Release& release,
                                         const minisign::PublicKey& key,
                                         const OnProgress& on_progress) {
  const auto name = staged_name(release.version);
  if (!name)
    return tl::unexpected(install_error(
        fmt::format("{} isn't a version Marlow can name a file after", release.version)));
  const auto signature = minisign::read_signature(release.signature);
  if (!signature) return tl::unexpected(install_error(signature.error()));
  const fs::path target = folder / *name;

  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(target, ec))) {
    if (minisign::verify_file(key, *signature, target)) return Staged{release.version, target};
    fs::remove(target, ec);  // damaged or replaced: fetch it again
  }

  if (!starts_with_https(release.url))
    return tl::unexpected(download_error("the package address isn't https"));
  if (const auto made = fin_core::create_private_folders(folder); !made)
    return tl::unexpected(download_error(
        fmt::format("the folder {} could not be made: {}", folder.string(), made.error())));
  HiddenFile file(folder, *name);
  if (!file.ok()) return tl::unexpected(download_error(std::strerror(file.error())));

  std::uint64_t downloaded = 0;
  bool write_failed = false;
  fin_core::ports::HttpRequest get;
  get.url = release.url;
  get.timeout = std::chrono::milliseconds(0);
  get.stall = std::chrono::seconds(60);
  get.max_body = max_package_bytes;
  get.max_redirects = 4;
  get.on_piece = [&](std::string_view piece, std::optional<std::uint64_t> total) {
    if (!file.write(piece)) {
      write_failed = true;
      return false;
    }
    downloaded += piece.size();
    if (on_progress) on_progress(downloaded, total);
    return true;
  };
  const auto answer = client.send(get);
  if (write_failed) return tl::unexpected(download_error(std::strerror(file.error())));
  if (!answer) {
    if (answer.error().kind() == fin_core::ports::HttpError::Kind::TooLarge)
      return tl::unexpected(
          download_error(fmt::format("the package is larger than {} bytes", max_package_bytes)));
    return tl::unexpected(download_error(answer.error().text()));
  }
  if (answer->status < 200 || answer->status > 299)
    return tl::unexpected(download_error(fmt::format("the server answered {}", answer->status)));
  if (!file.finish()) return tl::unexpected(download_error(std::strerror(file.error())));

  if (const auto verified = minisign::verify_file(key, *signature, file.path()); !verified)
    return tl::unexpected(install_error(verified.error()));
  if (!file.keep_as(target)) return tl::unexpected(install_error(std::strerror(file.error())));
  fin_core::sync_folder(folder);
  return Staged{release.version, target};
}

void remove_stale(const fs::path& folder, std::string_view running_version) {
  const auto running = semver::parse(fin_core::text::trim_view(running_version));
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(ec)) continue;
    bool stale = false;
    if (name.size() > 1 && name.front() == '.' && name.find(download_marker) != std::string::npos &&
        name.rfind(".marlow-", 0) == 0) {
      stale = true;
    } else if (name.rfind("marlow-", 0) == 0 && name.size() > 11 && name.ends_with(".deb")) {
      const auto v = semver::parse(std::string_view(name).substr(7, name.size() - 11));
      stale = v && running && *v <= *running;
    }
    if (stale) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace fin_service::updates
