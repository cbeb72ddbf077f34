// schedule.cpp: the backup schedule's JSON form, checks and slots.
#include "osprey_backup/schedule.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"

namespace osprey_backup {

using nlohmann::json;

// Reads, writes and checks the settings of a repeating backup, and works out its slots, the
// moments at which a backup falls due. Settings meet three degrees of strictness: read refuses
// wrong types but lets a weekday of 9 through, from_json pulls such numbers into range or falls
// back to defaults, and validated answers with a message for the user. previous_slot finds the
// latest slot at or before a moment, and next_slot steps on from that result.
std::string_view frequency_text(Frequency f) {
  switch (f) {
    case Frequency::Off:
      return "off";
    case Frequency::Daily:
      return "daily";
    case Frequency::Weekly:
      return "weekly";
    case Frequency::Monthly:
      return "monthly";
  }
  return "off";
}

namespace {

constexpr std::array<std::string_view, 7> keys = {"frequency", "weekday", "dayOfMonth", "hour",
                                                  "minute",    "folder",  "keep"};

// A missing key succeeds and leaves out untouched, so the default already in the settings stands.
// A JSON null is not a number and is refused like any other wrong type.
template <class T>
tl::expected<void, std::string> read_whole(const fin_core::json::Record& r, std::string_view key,
                                           T& out) {
  const json* v = r.get(key);
  if (v == nullptr) return {};
  if (!v->is_number_integer())
    return tl::unexpected(fmt::format("invalid type for field `{}`: expected a whole number", key));
  const bool negative = !v->is_number_unsigned() && v->get<std::int64_t>() < 0;
  // The range is tested on the 64-bit value, before the cast below would wrap it: with an
  // eight-bit T, 255 passes and 256 is an error instead of becoming 0.
  if (negative || v->get<std::uint64_t>() > std::numeric_limits<T>::max())
    return tl::unexpected(fmt::format("invalid value for field `{}`: {}, expected 0 to {}", key,
                                      v->dump(),
                                      static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
  out = static_cast<T>(v->get<std::uint64_t>());
  return {};
}

}  // namespace

tl::expected<BackupSettings, std::string> BackupSettings::read(const nlohmann::json& value) {
  const auto r =
      fin_core::json::Record::from(value, std::vector<std::string_view>(keys.begin(), keys.end()));
  if (!r) return tl::unexpected(r.error());
  BackupSettings s;
  if (const nlohmann::json* f = r->get("frequency")) {
    if (!f->is_string())
      return tl::unexpected(std::string("invalid type for field `frequency`: expected a string"));
    const std::string text = f->get<std::string>();
    bool known = false;
    // Compares with the same texts that json() writes, so the two directions agree. The match is
    // exact: "Daily" is an unknown variant.
    for (const Frequency each :
         {Frequency::Off, Frequency::Daily, Frequency::Weekly, Frequency::Monthly}) {
      if (text == frequency_text(each)) {
        s.frequency = each;
        known = true;
      }
    }
    if (!known)
      return tl::unexpected(
          fmt::format("unknown variant `{}` for field `frequency`, expected one of `off`, `daily`, "
                      "`weekly`, `monthly`",
                      text));
  }
  // All five fields are read before the first result is looked at, and the error returned is the
  // first in this order, so a bad weekday is reported ahead of a bad hour.
  for (const auto& step :
       {read_whole(*r, "weekday", s.weekday), read_whole(*r, "dayOfMonth", s.day_of_month),
        read_whole(*r, "hour", s.hour), read_whole(*r, "minute", s.minute),
        read_whole(*r, "keep", s.keep)})
    if (!step) return tl::unexpected(step.error());
  const auto folder = r->opt_str("folder");
  if (!folder) return tl::unexpected(folder.error());
  s.folder = *folder;
  return s;
}

// Never fails: absent, unparsable or refused text gives the defaults as a whole, so one field of
// the wrong type discards the others too. Numbers that are merely out of range are corrected one
// by one.
BackupSettings BackupSettings::from_json(const std::optional<std::string>& stored) {
  if (!stored) return {};
  const auto parsed = fin_core::json::parse(*stored);
  if (!parsed) return {};
  auto read_back = read(*parsed);
  if (!read_back) return {};
  BackupSettings s = *read_back;
  s.weekday = std::min<std::uint8_t>(s.weekday, 6);
  // Every month has a day 28, so a monthly slot exists in each of them. A stored 0 becomes 1 and a
  // 31 becomes 28.
  s.day_of_month = std::clamp<std::uint8_t>(s.day_of_month, 1, 28);
  s.hour = std::min<std::uint8_t>(s.hour, 23);
  s.minute = std::min<std::uint8_t>(s.minute, 59);
  s.keep = std::clamp<std::uint32_t>(s.keep, 1, max_keep);
  // A blank folder must become none, or folder_or would return the blank path instead of the
  // default.
  if (s.folder && fin_core::text::trim_view(*s.folder).empty()) s.folder.reset();
  return s;
}

// A missing folder is written as null, not left out, so the object has the same seven keys every
// time, in this order.
nlohmann::ordered_json BackupSettings::json() const {
  nlohmann::ordered_json j;
  j["frequency"] = std::string(frequency_text(frequency));
  j["weekday"] = weekday;
  j["dayOfMonth"] = day_of_month;
  j["hour"] = hour;
  j["minute"] = minute;
  if (folder)
    j["folder"] = *folder;
  else
    j["folder"] = nullptr;
  j["keep"] = keep;
  return j;
}

std::string BackupSettings::to_json() const {
  return fin_core::json::write(json());
}

// Works on a copy and returns it with the folder trimmed, so a caller must keep the result, not
// the object it called this on. The first failed check decides the message.
tl::expected<BackupSettings, std::string> BackupSettings::validated() const {
  if (weekday >= 7) return tl::unexpected(std::string("Pick a day of the week."));
  if (day_of_month < 1 || day_of_month > 28)
    return tl::unexpected(std::string("Pick a day of the month from 1 to 28."));
  if (hour > 23 || minute > 59) return tl::unexpected(std::string("Pick a time of day."));
  if (keep < 1 || keep > max_keep)
    return tl::unexpected(fmt::format("Keep between 1 and {} backups.", max_keep));
  BackupSettings s = *this;
  if (s.folder) {
    const std::string trimmed = fin_core::text::trim(*s.folder);
    // Emptiness is tested first because front() on an empty string is undefined. A blank folder is
    // no error here: it selects the default folder.
    if (trimmed.empty())
      s.folder.reset();
    else if (trimmed.front() != '/')
      return tl::unexpected(std::string("Choose a full folder path for backups."));
    else
      s.folder = trimmed;
  }
  return s;
}

std::filesystem::path BackupSettings::folder_or(const std::filesystem::path& default_folder) const {
  return folder ? std::filesystem::path(*folder) : default_folder;
}

namespace {

using namespace std::chrono;

// Slot time of day: the clamps make it valid even for unchecked values.
std::uint32_t slot_seconds(const BackupSettings& s) {
  // The largest result is 86,340, for 23:59, so a slot stays within its day.
  return std::min<std::uint32_t>(s.hour, 23) * 3600 + std::min<std::uint32_t>(s.minute, 59) * 60;
}

std::optional<fin_core::day::Day> on_day(year_month ym, unsigned d) {
  const year_month_day ymd{ym.year(), ym.month(), day{d}};
  // Must come before the conversion, which would carry a day such as 30 February over into March
  // instead of failing.
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

}  // namespace

// A slot exactly at now counts as already reached. None comes back when the schedule is off.
std::optional<LocalDateTime> BackupSettings::previous_slot(const LocalDateTime& now) const {
  const std::uint32_t t = slot_seconds(*this);
  const auto after_now = [&](const LocalDateTime& slot) {
    // Nanoseconds can be left out because a slot has none: 02:00:00 is not after 02:00:00.5.
    return slot.date > now.date || (slot.date == now.date && slot.seconds > now.seconds);
  };
  switch (frequency) {
    case Frequency::Off:
      return std::nullopt;
    case Frequency::Daily: {
      LocalDateTime slot{now.date, t, 0};
      if (after_now(slot)) slot = slot.plus_seconds(-86'400);
      return slot;
    }
    case Frequency::Weekly: {
      const unsigned today = std::chrono::weekday{now.date}.c_encoding();  // Sunday 0
      // Days back to the chosen weekday: on a Wednesday (3) with Friday (5) set, d is -2 and
      // becomes 5, which is last Friday.
      int d = static_cast<int>(today) - static_cast<int>(std::min<std::uint8_t>(weekday, 6));
      if (d < 0) d += 7;
      LocalDateTime slot{now.date - days(d), t, 0};
      // Applies only when today is the chosen weekday and the time is still to come; any earlier
      // date is already past.
      if (after_now(slot)) slot = slot.plus_seconds(-604'800);
      return slot;
    }
    case Frequency::Monthly: {
      const unsigned dom = day_of_month == 0 ? 1 : std::min<unsigned>(day_of_month, 28);
      const year_month_day ymd{now.date};
      const auto date = on_day(ymd.year() / ymd.month(), dom);
      if (!date) return std::nullopt;
      LocalDateTime slot{*date, t, 0};
      if (after_now(slot)) {
        // Month arithmetic carries over the year: from January 2026 this gives December 2025.
        const auto earlier = on_day(ymd.year() / ymd.month() - months(1), dom);
        if (!earlier) return std::nullopt;
        slot.date = *earlier;
      }
      return slot;
    }
  }
  return std::nullopt;
}

// The result is later than now, because the slot it steps from is the latest one reached. With a
// daily 02:00 and now at 03:00 on the 4th, it is 02:00 on the 5th.
std::optional<LocalDateTime> BackupSettings::next_slot(const LocalDateTime& now) const {
  const auto last = previous_slot(now);
  if (!last) return std::nullopt;
  switch (frequency) {
    case Frequency::Off:
      return std::nullopt;
    case Frequency::Daily:
      return last->plus_seconds(86'400);
    case Frequency::Weekly:
      return last->plus_seconds(604'800);
    case Frequency::Monthly: {
      // Takes the day from the slot, which is already held to 1 to 28, so the next month has it as
      // well.
      const year_month_day ymd{last->date};
      const auto date =
          on_day(ymd.year() / ymd.month() + months(1), static_cast<unsigned>(ymd.day()));
      if (!date) return std::nullopt;
      return LocalDateTime{*date, last->seconds, 0};
    }
  }
  return std::nullopt;
}

}  // namespace osprey_backup
