// scan_schedule.cpp: which steps a pass of the scan thread runs. Pure.
#include "fin_core/scan_schedule.hpp"

namespace fin_core::scan_schedule {

Work work_for(std::uint64_t finished, std::chrono::steady_clock::duration since_bank_sync) {
  Work w;
  w.inbox = true;
  w.watched_folders = finished % 2 == 1;
  const bool tenth = (finished + 1) % 10 == 0;
  w.receipts = tenth;
  w.bank_sync = tenth && since_bank_sync >= kBankSyncInterval;
  return w;
}

}  // namespace fin_core::scan_schedule
