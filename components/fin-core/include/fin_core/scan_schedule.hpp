// fin_core/scan_schedule.hpp: when the background scan thread files what. It sleeps
// kPassInterval before each pass; every pass files the Inbox, every second pass the watched
// folders, every tenth the receipts folder, and a tenth pass at least kBankSyncInterval after
// the thread started or its last quiet bank sync began syncs the linked banks.
#pragma once
#include <chrono>
#include <cstdint>

namespace fin_core::scan_schedule {

inline constexpr std::chrono::seconds kPassInterval{30};
inline constexpr std::chrono::seconds kBankSyncInterval{86'400};

// The steps of one pass, run in this order.
struct Work {
  bool inbox = false;
  bool watched_folders = false;
  bool receipts = false;
  bool bank_sync = false;
  bool operator==(const Work&) const = default;
};

// The work of the pass that follows `finished` finished passes, `since_bank_sync` after the
// thread started or its last quiet bank sync began.
Work work_for(std::uint64_t finished, std::chrono::steady_clock::duration since_bank_sync);

}  // namespace fin_core::scan_schedule
