// fin_app/folder_import.hpp: every statement file of one folder in one run, skipping files
// imported before and taking the account of OFX and QFX files from their own tags.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/import.hpp"
#include "fin_core/json.hpp"

namespace fin_app::folder {

inline constexpr std::size_t kMaxFiles = 200;
inline constexpr std::uint64_t kMaxFileBytes = 20'000'000;

struct FolderFailure {
  std::string name;  // the file's name, invalid UTF-8 replaced
  std::string error;
  bool operator==(const FolderFailure&) const = default;
};

// Every file taken counts once: already imported, imported or failed.
struct FolderReport {
  std::uint64_t found = 0;
  std::uint64_t already_imported = 0;
  std::vector<ImportReport> imported;
  std::vector<FolderFailure> failed;
  bool operator==(const FolderReport&) const = default;
};

// {"name","error"}.
fin_core::json::OrderedJson to_json(const FolderFailure& failure);
// {"found","alreadyImported","imported","failed"}.
fin_core::json::OrderedJson to_json(const FolderReport& report);

// The account an OFX file names: "<ORG> <last four of ACCTID>" ("Bank" without ORG) and its kind,
// "credit", "savings" or "checking".
struct OfxAccount {
  std::string name;
  std::string kind;
  bool operator==(const OfxAccount&) const = default;
};

// None when the file is not OFX (no "<OFX>" in any ASCII case).
std::optional<OfxAccount> ofx_account(std::string_view bytes);

// The text after the first "<TAG>" (ASCII case ignored; `tag` in upper case) up to the next "<"
// or line end, trimmed; none when missing or empty.
std::optional<std::string> tag_value(std::string_view text, std::string_view tag);

}  // namespace fin_app::folder
