// update_package.cpp: download into a hidden file, verify, then rename into the staged name.
#include "fin_service/update_package.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_service::updates {

namespace fs = std::filesystem;

nlohmann::ordered_json Staged::to_json() const {
  nlohmann::ordered_json j;
  j["version"] = version;
  // A path on Linux may hold any bytes, while the JSON library throws on writing text that is not
  // UTF-8, so the path is brought to valid UTF-8 first.
  j["file"] = fin_core::text::valid_utf8(file.string());
  return j;
}

std::string InstallError::text() const {
  return (kind_ == Kind::Download ? "The update could not be downloaded: "
                                  : "The update could not be installed: ") +
         detail_;
}

// The version comes from the feed and becomes part of a file name, so it must parse as a semantic
// version first. "1.2.3" gives "marlow-1.2.3.deb"; remove_stale relies on the same prefix and
// ending.
std::optional<std::string> staged_name(std::string_view version) {
  if (!semver::parse(version)) return std::nullopt;
  return fmt::format("marlow-{}.deb", version);
}

namespace {

// Shared by HiddenFile, which puts it into the name, and remove_stale, which finds leftovers by
// it.
constexpr std::string_view download_marker = ".download-";

InstallError download_error(std::string detail) {
  return InstallError(InstallError::Kind::Download, std::move(detail));
}
InstallError install_error(std::string detail) {
  return InstallError(InstallError::Kind::Install, std::move(detail));
}

// The scheme is 8 characters and may be in either case. Something has to follow it, so the bare
// scheme is refused.
bool starts_with_https(std::string_view url) {
  return url.size() > 8 && fin_core::text::iequals_ascii(url.substr(0, 8), "https://");
}

// Six random letters or digits for a hidden download's name.
std::string random_tail() {
  static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string tail;
  for (int i = 0; i < 6; ++i) tail += kChars[device() % kChars.size()];
  return tail;
}

// The hidden download, made new in the open folder `dir` and removed unless kept.
class HiddenFile {
 public:
  // Tries up to eight random names. Check ok() afterwards: write, finish and keep_as use file_
  // without testing it.
  HiddenFile(int dir, const fs::path& folder, const std::string& name) {
    for (int round = 0; round < 8 && !file_; ++round) {
      const std::string hidden = "." + name + std::string(download_marker) + random_tail();
      auto made = fin_core::NewFile::make(dir, hidden);  // mode 0600
      if (made) {
        file_.emplace(std::move(*made));
        path_ = folder / hidden;
      } else {
        error_ = fin_core::file_io::errno_text(made.error());
        // A name already taken is the one error that a new random tail can cure; any other ends
        // the loop with its text kept in error_.
        if (made.error() != EEXIST) break;
      }
    }
  }
  bool ok() const { return file_.has_value(); }
  const std::string& error() const { return error_; }
  const fs::path& path() const { return path_; }

  bool write(std::string_view piece) { return kept(file_->write(piece)); }
  bool finish() { return kept(file_->flush()); }
  bool keep_as(const fs::path& target) {
    // Just the file name is passed on, as the rename happens inside the folder the file was made
    // in.
    return kept(file_->replace_as(target.filename().string()));
  }

 private:
  // Turns a result into a bool and keeps the failure's text for error(). An int error is a code
  // that has to be put into words first; other error types are stored as they are.
  template <class T, class E>
  bool kept(const tl::expected<T, E>& done) {
    if (done) return true;
    if constexpr (std::is_same_v<E, int>)
      error_ = fin_core::file_io::opening_text(done.error());
    else
      error_ = done.error();
    return false;
  }

  std::optional<fin_core::NewFile> file_;
  std::string error_;
  fs::path path_;
};

}  // namespace

// Name and signature are checked before any disk or network work, so a release that could not be
// accepted costs no download. The package reaches its final name after its signature has been
// verified against the key.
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
  // symlink_status looks at the entry itself, so a link under the target name is not taken for a
  // staged package. A regular file is verified again before reuse, since it may have changed since
  // it was staged.
  if (fs::is_regular_file(fs::symlink_status(target, ec))) {
    if (minisign::verify_file(key, *signature, target)) return Staged{release.version, target};
    (void)fin_core::file_io::remove_file(target);  // damaged or replaced: fetch it again
  }

  if (!starts_with_https(release.url))
    return tl::unexpected(download_error("the package address isn't https"));
  // The program's own folder, resolved with the data folder: no link followed.
  const auto dir = fin_core::file_io::open_folder_no_links(folder, true, 0700);
  if (!dir)
    return tl::unexpected(
        download_error(fmt::format("the folder {} could not be made: {}", folder.string(),
                                   fin_core::file_io::errno_text(dir.error()))));
  HiddenFile file(dir->get(), folder, *name);
  if (!file.ok()) return tl::unexpected(download_error(file.error()));

  std::uint64_t downloaded = 0;
  bool write_failed = false;
  fin_core::ports::HttpRequest get;
  get.url = release.url;
  get.timeout = std::chrono::milliseconds(0);
  get.stall = std::chrono::seconds(60);
  get.max_body = max_package_bytes;
  get.max_redirects = 4;
  // Pieces go straight to disk, so the package is not collected in memory here. The lambda refers
  // to locals of this function and is used during the send below.
  get.on_piece = [&](std::string_view piece, std::optional<std::uint64_t> total) {
    if (!file.write(piece)) {
      // Remembered separately, because from the client's answer alone a full disk could not be
      // told from a broken connection.
      write_failed = true;
      return false;
    }
    // Counted after the write, so progress reports bytes that were accepted by the file.
    downloaded += piece.size();
    if (on_progress) on_progress(downloaded, total);
    return true;
  };
  const auto answer = client.send(get);
  // Comes before the look at the answer: when a write failed, the file's own error is the cause
  // and is the one to show.
  if (write_failed) return tl::unexpected(download_error(file.error()));
  if (!answer) {
    if (answer.error().kind() == fin_core::ports::HttpError::Kind::TooLarge)
      return tl::unexpected(
          download_error(fmt::format("the package is larger than {} bytes", max_package_bytes)));
    return tl::unexpected(download_error(answer.error().text()));
  }
  // A server's error page also arrives through on_piece and lands in the hidden file, so the
  // status must be checked before the file is used.
  if (answer->status < 200 || answer->status > 299)
    return tl::unexpected(download_error(fmt::format("the server answered {}", answer->status)));
  // Flushed first, because verify_file opens the file by its path and would miss bytes still held
  // back in this process.
  if (!file.finish()) return tl::unexpected(download_error(file.error()));

  if (const auto verified = minisign::verify_file(key, *signature, file.path()); !verified)
    return tl::unexpected(install_error(verified.error()));
  // The rename comes last, so a download that breaks off or fails verification does not show up
  // under the staged name.
  if (!file.keep_as(target)) return tl::unexpected(install_error(file.error()));
  ::fsync(dir->get());
  return Staged{release.version, target};
}

// Cleans up abandoned downloads and packages that are no newer than the running version. Problems
// are passed over silently: without the folder or its listing there is nothing to do, and a file
// that can't be removed stays.
void remove_stale(const fs::path& folder, std::string_view running_version) {
  const auto running = semver::parse(fin_core::text::trim_view(running_version));
  const auto dir = fin_core::file_io::open_folder_no_links(folder);
  if (!dir) return;
  const auto listed = fin_core::file_io::entries(dir->get());
  if (!listed) return;
  for (const auto& entry : *listed) {
    const std::string& name = entry.name;
    // Folders and links are left alone, whatever they are called.
    if (entry.type != fs::file_type::regular) continue;
    bool stale = false;
    // Matches names as HiddenFile builds them, such as ".marlow-1.2.3.deb.download-x7k2p9". These
    // go whatever their version, including one that another process is still writing.
    if (name.size() > 1 && name.front() == '.' && name.find(download_marker) != std::string::npos &&
        name.rfind(".marlow-", 0) == 0) {
      stale = true;
    } else if (name.rfind("marlow-", 0) == 0 && name.size() > 11 && name.ends_with(".deb")) {
      // The prefix takes 7 characters and the ending 4, together 11: "marlow-1.2.3.deb" has 16, so
      // 5 characters from position 7 give "1.2.3".
      const auto v = semver::parse(std::string_view(name).substr(7, name.size() - 11));
      // A newer package stays for a later install. If either version can't be parsed there is
      // nothing to compare, and the file stays too.
      stale = v && running && *v <= *running;
    }
    if (stale) (void)fin_core::file_io::remove_at(dir->get(), name);
  }
}

}  // namespace fin_service::updates
