// fin_log/rotate.hpp: an append-only text file that rotates by size into numbered files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace fin_log::rotate {

// For base name B the current file is B.log and the rotated ones B.1.log (newest) to B.K.log
// (oldest), K being the number kept. Not thread-safe: the logger serialises access.
class RotatingFile {
 public:
  // Creates `folder` and its parents when missing (where its path leads now; no link is
  // followed afterwards), then opens or creates B.log for appending and measures its length.
  // `keep` 0 is taken as 1. Gives the first operating-system error.
  [[nodiscard]] static tl::expected<RotatingFile, std::error_code> open(
      const std::filesystem::path& folder, std::string base, std::uint64_t limit, std::size_t keep);

  // Writes `line` and a line feed, first rotating when that would take a non-empty current file
  // past the limit. On a rotation error the line is not written.
  [[nodiscard]] tl::expected<void, std::error_code> append(std::string_view line);

  // The last `n` lines across the current and rotated files, oldest first, joined by "\n".
  // Files that are missing or unreadable are skipped; never fails.
  std::string tail(std::size_t n) const;

 private:
  // Owns one POSIX file descriptor.
  class Fd {
   public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };

  RotatingFile(Fd folder, std::string base, std::uint64_t limit, std::size_t keep,
               std::uint64_t size, Fd fd);
  // B.log for 0, else B.j.log.
  std::string name_of(std::size_t j) const;
  tl::expected<void, std::error_code> rotate();

  Fd folder_;  // opened with no link followed; the files are its entries
  std::string base_;
  std::uint64_t limit_;
  std::size_t keep_;
  std::uint64_t size_;  // bytes in the current file: its length at open, then counted per write
  Fd fd_;
};

}  // namespace fin_log::rotate
