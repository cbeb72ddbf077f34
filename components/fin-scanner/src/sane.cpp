// sane.cpp: the SANE thread, the device list and scanning with an attached device.
//
// Every SANE call runs on the one SANE thread, which also owns the open devices (`sessions`).
// A scan on the caller's thread queues one small action per step and waits for its event on
// the scan's channel; pages are read and encoded one action each, so a listing queued meanwhile
// waits for one page at most.
#include <pthread.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <variant>

#include "fin_scanner/resolution.hpp"
#include "fin_scanner/sane.hpp"

namespace fin_scanner::sane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- events from the SANE thread to a waiting scan

struct Opened {
  SANE_Status status;
};
struct Units {
  Sources sources;
  std::optional<std::string> current;  // the source set now
};
struct Selected {
  SANE_Status status;
};
struct Page {
  std::string jpeg;  // empty for a frame without pixels
};
struct Ended {
  std::optional<ScanError> stop;  // none: out of documents
};
using Event = std::variant<Opened, Units, Selected, Page, Ended>;

// An unbounded channel with one receiver. It is closed once every sender is gone.
class Channel {
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Event> events;
    int senders = 0;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    Sender(const Sender& other) : Sender(other.state_) {}
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->ready.notify_all();
    }
    void send(Event e) const {
      std::lock_guard lock(state_->mutex);
      state_->events.push_back(std::move(e));
      state_->ready.notify_all();
    }

   private:
    std::shared_ptr<State> state_;
  };

  struct TimedOut {};
  struct Closed {};
  using Got = std::variant<Event, TimedOut, Closed>;

  Sender sender() const { return Sender(state_); }

  Got receive_until(Clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_until(lock, deadline,
                             [&] { return !state_->events.empty() || state_->senders == 0; });
    if (!state_->events.empty()) {
      Event e = std::move(state_->events.front());
      state_->events.pop_front();
      return e;
    }
    if (state_->senders == 0) return Closed{};
    return TimedOut{};
  }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// ---- the SANE thread

// The C library loads its unwinder the first time any thread calls pthread_exit or is cancelled,
// under the loader's lock. Back ends end their reader threads with an asynchronous cancel, which
// can land while that reader's own pthread_exit is loading it: the reader dies holding the lock,
// and every later dlopen or dlclose (sane_exit's, the process exit's) waits forever. One thread
// ended with pthread_exit before any back end runs makes the load happen here, once.
void load_thread_unwinder() {
  pthread_t thread;
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0)
    (void)pthread_join(thread, nullptr);
}

// An open device and the channel of the scan that opened it. SANE thread only.
struct Session {
  explicit Session(Channel::Sender s) : tx(std::move(s)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (handle != nullptr) {
      sane_cancel(handle);
      sane_close(handle);
    }
  }
  Channel::Sender tx;
  SANE_Handle handle = nullptr;
  double dpi = 0;  // as set on the device
};

class Worker {
 public:
  static Worker& get() {
    static Worker worker;
    return worker;
  }

  // Runs `action` on the SANE thread, after those queued before it.
  void post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(action));
    wake_.notify_one();
  }

  // SANE thread only.
  bool ready() const { return ready_; }
  std::map<std::uint64_t, std::unique_ptr<Session>>& sessions() { return sessions_; }

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notify_one();
    }
    thread_.join();
  }

 private:
  Worker() : thread_([this] { run(); }) {}

  void run() {
    load_thread_unwinder();
    SANE_Int version = 0;
    ready_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    while (true) {
      std::function<void()> action;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        action = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        action();
      } catch (...) {
        // An action that throws (out of memory) leaves its scan to time out.
      }
    }
    // Actions that never ran and open devices are dropped here, on this thread; their scans'
    // channels close.
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(mutex_);
      left.swap(queue_);
    }
    left.clear();
    sessions_.clear();
    if (ready_) sane_exit();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  bool ready_ = false;
  std::map<std::uint64_t, std::unique_ptr<Session>> sessions_;
  std::thread thread_;  // last: starts once the rest stands
};

Session* session(std::uint64_t id) {
  auto& all = Worker::get().sessions();
  const auto it = all.find(id);
  return it == all.end() ? nullptr : it->second.get();
}

// ---- device options, by name (SANE thread)

struct Option {
  SANE_Int index;
  const SANE_Option_Descriptor* d;
};

std::optional<Option> find_option(SANE_Handle h, std::string_view name) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (d != nullptr && d->name != nullptr && name == d->name) return Option{i, d};
  }
  return std::nullopt;
}

bool settable(const Option& o) {
  return SANE_OPTION_IS_ACTIVE(o.d->cap) && SANE_OPTION_IS_SETTABLE(o.d->cap);
}

std::vector<std::string> string_list(const Option& o) {
  std::vector<std::string> out;
  if (o.d->type == SANE_TYPE_STRING && o.d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
    for (const SANE_String_Const* s = o.d->constraint.string_list; *s != nullptr; ++s)
      out.emplace_back(*s);
  return out;
}

std::optional<std::string> get_string(SANE_Handle h, const Option& o) {
  if (o.d->type != SANE_TYPE_STRING || o.d->size <= 0) return std::nullopt;
  std::vector<char> buf(static_cast<std::size_t>(o.d->size) + 1, '\0');
  if (sane_control_option(h, o.index, SANE_ACTION_GET_VALUE, buf.data(), nullptr) !=
      SANE_STATUS_GOOD)
    return std::nullopt;
  return std::string(buf.data());
}

SANE_Status set_string(SANE_Handle h, std::string_view name, const std::string& value) {
  const auto o = find_option(h, name);
  if (!o || !settable(*o) || o->d->type != SANE_TYPE_STRING) return SANE_STATUS_UNSUPPORTED;
  std::vector<char> buf(
      std::max<std::size_t>(static_cast<std::size_t>(o->d->size), value.size() + 1), '\0');
  std::memcpy(buf.data(), value.data(), value.size());
  return sane_control_option(h, o->index, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
}

bool numeric(const Option& o) {
  return (o.d->type == SANE_TYPE_INT || o.d->type == SANE_TYPE_FIXED) &&
         o.d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}
double from_word(const Option& o, SANE_Word w) {
  return o.d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}
SANE_Word to_word(const Option& o, double v) {
  return o.d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

std::optional<double> get_number(SANE_Handle h, std::string_view name) {
  const auto o = find_option(h, name);
  if (!o || !numeric(*o) || !SANE_OPTION_IS_ACTIVE(o->d->cap)) return std::nullopt;
  SANE_Word w = 0;
  if (sane_control_option(h, o->index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  return from_word(*o, w);
}

// Sets a numeric option to the value `choose` picks from its constraint: the offered values
// (a list), a range, or none at all.
template <class Choose>
void set_number(SANE_Handle h, std::string_view name, Choose choose) {
  const auto o = find_option(h, name);
  if (!o || !settable(*o) || !numeric(*o)) return;
  std::optional<double> value;
  if (o->d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    const SANE_Word* list = o->d->constraint.word_list;
    std::vector<double> offered;
    for (SANE_Word i = 1; i <= list[0]; ++i) offered.push_back(from_word(*o, list[i]));
    value = choose(std::span<const double>(offered), std::optional<Range>());
  } else if (o->d->constraint_type == SANE_CONSTRAINT_RANGE) {
    const SANE_Range* r = o->d->constraint.range;
    value = choose(std::span<const double>(),
                   std::optional(Range{from_word(*o, r->min), from_word(*o, r->max),
                                       from_word(*o, r->quant)}));
  } else {
    value = choose(std::span<const double>(), std::optional<Range>());
  }
  if (!value) return;
  SANE_Word w = to_word(*o, *value);
  (void)sane_control_option(h, o->index, SANE_ACTION_SET_VALUE, &w, nullptr);
}

bool in_millimetres(SANE_Handle h, std::string_view name) {
  const auto o = find_option(h, name);
  return o && o->d->unit == SANE_UNIT_MM;
}

// Mode, depth, resolution and the scan area, each where the device has it; a value the device
// refuses leaves its own.
void prepare(Session& s, const ScanOptions& options) {
  SANE_Handle h = s.handle;
  if (const auto mode = find_option(h, SANE_NAME_SCAN_MODE); mode && settable(*mode))
    if (const auto word = mode_word(string_list(*mode), options.color))
      (void)set_string(h, SANE_NAME_SCAN_MODE, *word);
  set_number(h, SANE_NAME_BIT_DEPTH,
             [](std::span<const double> list, std::optional<Range>) -> std::optional<double> {
               for (const double v : list)
                 if (v == 8) return 8.0;
               return std::nullopt;
             });
  const double wanted = clamp_dpi(options.dpi);
  set_number(h, SANE_NAME_SCAN_RESOLUTION,
             [&](std::span<const double> list, std::optional<Range> range) {
               if (range) return std::optional(resolution_in(wanted, *range));
               if (!list.empty()) return pick_resolution<double>(wanted, list);
               return std::optional(wanted);
             });
  // Up to US Letter, 215.9 by 279.4 mm, within the device's range, from its top left corner.
  const std::pair<std::string_view, double> edges[] = {{SANE_NAME_SCAN_TL_X, 0.0},
                                                       {SANE_NAME_SCAN_TL_Y, 0.0},
                                                       {SANE_NAME_SCAN_BR_X, 215.9},
                                                       {SANE_NAME_SCAN_BR_Y, 279.4}};
  for (const auto& [name, mm] : edges) {
    if (!in_millimetres(h, name)) continue;
    set_number(h, name, [mm](std::span<const double>, std::optional<Range> range) {
      return std::optional(range ? std::clamp(mm, range->min, range->max) : mm);
    });
  }
  s.dpi = get_number(h, SANE_NAME_SCAN_RESOLUTION).value_or(wanted);
}

// Reads one page, every frame of it, and encodes it.
Event read_page(Session& s) {
  SANE_Handle h = s.handle;
  Frame page;
  std::vector<std::string> planes;  // three-pass devices send red, green and blue apart
  SANE_Parameters p{};
  std::vector<SANE_Byte> buf(256 * 1024);
  do {
    SANE_Status status = sane_start(h);
    if (status != SANE_STATUS_GOOD) return Ended{stop_for(status, sane_strstatus(status))};
    status = sane_get_parameters(h, &p);
    if (status != SANE_STATUS_GOOD) return Ended{stop_for(status, sane_strstatus(status))};
    std::string data;
    while (true) {
      SANE_Int got = 0;
      status = sane_read(h, buf.data(), static_cast<SANE_Int>(buf.size()), &got);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) return Ended{stop_for(status, sane_strstatus(status))};
      data.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(got));
    }
    page.depth = p.depth;
    page.pixels_per_line = p.pixels_per_line;
    if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
      page.channels = p.format == SANE_FRAME_RGB ? 3 : 1;
      page.bytes_per_line = p.bytes_per_line;
      page.data = std::move(data);
    } else {
      planes.push_back(std::move(data));
      page.bytes_per_line = p.bytes_per_line;
    }
  } while (!p.last_frame);

  if (!planes.empty()) {
    // Red, green and blue frames in the order they came: interleave them into one frame.
    if (planes.size() != 3 || page.depth != 8)
      return Ended{ScanError::failed("the scanner sent a picture in a form it can't be read in")};
    const std::size_t bpl = static_cast<std::size_t>(page.bytes_per_line);
    const std::size_t width = static_cast<std::size_t>(page.pixels_per_line);
    const std::size_t lines =
        bpl == 0 ? 0 : std::min({planes[0].size(), planes[1].size(), planes[2].size()}) / bpl;
    std::string rgb(lines * width * 3, '\0');
    for (std::size_t y = 0; y < lines; ++y)
      for (std::size_t x = 0; x < width; ++x)
        for (std::size_t c = 0; c < 3; ++c) rgb[(y * width + x) * 3 + c] = planes[c][y * bpl + x];
    page.channels = 3;
    page.bytes_per_line = static_cast<int>(width * 3);
    page.data = std::move(rgb);
  }
  auto jpeg = to_jpeg(page, s.dpi);
  if (!jpeg) return Ended{ScanError::failed(jpeg.error())};
  return Page{std::move(*jpeg)};
}

// ---- the process-wide device list and the per-device locks

struct Listing {
  std::mutex mutex;
  std::vector<Scanner> scanners;
};
Listing& listing() {
  static Listing l;
  return l;
}

class DeviceHold {
 public:
  static std::optional<DeviceHold> take(std::string device) {
    std::lock_guard lock(mutex());
    if (!held().insert(device).second) return std::nullopt;
    return DeviceHold(std::move(device));
  }
  DeviceHold(DeviceHold&& other) noexcept : device_(std::move(other.device_)) {
    other.device_.reset();
  }
  DeviceHold& operator=(DeviceHold&&) = delete;
  ~DeviceHold() {
    if (!device_) return;
    std::lock_guard lock(mutex());
    held().erase(*device_);
  }

 private:
  explicit DeviceHold(std::string device) : device_(std::move(device)) {}
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::set<std::string, std::less<>>& held() {
    static std::set<std::string, std::less<>> h;
    return h;
  }
  std::optional<std::string> device_;
};

std::uint64_t next_session_id() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

constexpr auto kOpenWait = 30s;
constexpr auto kUnitsWait = 15s;
constexpr auto kSelectWait = 20s;
constexpr auto kPageWait = 180s;
constexpr std::size_t kMaxPages = 200;

// The waiting side of one scan: queues each step and waits for its event.
class Scan {
 public:
  Scan(std::string device, const ScanOptions& options)
      : device_(std::move(device)), options_(options), id_(next_session_id()) {}
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  ~Scan() {
    // The device is closed after whatever is still queued for it; nobody waits for that.
    Worker::get().post([id = id_] { Worker::get().sessions().erase(id); });
  }

  ScanResult run() {
    auto& worker = Worker::get();
    worker.post([id = id_, device = device_, tx = channel_.sender()] {
      auto s = std::make_unique<Session>(tx);
      SANE_Status status = SANE_STATUS_INVAL;
      if (Worker::get().ready()) status = sane_open(device.c_str(), &s->handle);
      if (status != SANE_STATUS_GOOD) s->handle = nullptr;
      Worker::get().sessions().emplace(id, std::move(s));
      tx.send(Opened{status});
    });
    auto opened = wait_for<Opened>(kOpenWait);
    if (!opened) return tl::unexpected(opened.error());
    if (opened->status == SANE_STATUS_DEVICE_BUSY) return tl::unexpected(ScanError::busy());
    if (opened->status != SANE_STATUS_GOOD) return tl::unexpected(ScanError::gone());

    worker.post([id = id_] {
      Session* s = session(id);
      if (s == nullptr) return;
      Units units;
      if (const auto source = find_option(s->handle, SANE_NAME_SCAN_SOURCE)) {
        units.current = get_string(s->handle, *source);
        // A source that cannot be changed is the only one there is.
        if (settable(*source))
          units.sources = sources_in(string_list(*source));
        else if (units.current)
          units.sources = sources_in({*units.current});
      }
      s->tx.send(std::move(units));
    });
    auto units = wait_for<Units>(kUnitsWait);
    if (!units) return tl::unexpected(units.error());
    const bool feeder = use_feeder(options_.source, units->sources);
    const auto word = source_word(units->sources, feeder, options_.duplex);

    if (word && word != units->current) {
      worker.post([id = id_, word = *word] {
        if (Session* s = session(id))
          s->tx.send(Selected{set_string(s->handle, SANE_NAME_SCAN_SOURCE, word)});
      });
      auto selected = wait_for<Selected>(kSelectWait);
      if (!selected) return tl::unexpected(selected.error());
      if (selected->status != SANE_STATUS_GOOD)
        return tl::unexpected(ScanError::failed(sane_strstatus(selected->status)));
    }

    worker.post([id = id_, options = options_] {
      if (Session* s = session(id)) prepare(*s, options);
    });
    std::vector<std::string> pages;
    while (true) {
      worker.post([id = id_] {
        if (Session* s = session(id)) s->tx.send(read_page(*s));
      });
      auto got = channel_.receive_until(Clock::now() + kPageWait);
      if (std::holds_alternative<Channel::TimedOut>(got))
        return finish(std::move(pages), ScanError::no_answer(), feeder);
      if (std::holds_alternative<Channel::Closed>(got))
        return finish(std::move(pages), went_away(), feeder);
      auto& event = std::get<Event>(got);
      if (auto* ended = std::get_if<Ended>(&event))
        return finish(std::move(pages), ended->stop, feeder);
      if (auto* page = std::get_if<Page>(&event)) {
        if (!page->jpeg.empty()) pages.push_back(std::move(page->jpeg));
        if (!feeder || pages.size() >= kMaxPages) return finish(std::move(pages), {}, feeder);
      }
    }
  }

 private:
  static ScanError went_away() { return ScanError::failed("the scanner went away"); }

  // The next event of kind T, dropping others, until `wait` has passed.
  template <class T>
  tl::expected<T, ScanError> wait_for(Clock::duration wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
      auto got = channel_.receive_until(deadline);
      if (std::holds_alternative<Channel::TimedOut>(got))
        return tl::unexpected(ScanError::no_answer());
      if (std::holds_alternative<Channel::Closed>(got)) return tl::unexpected(went_away());
      if (auto* e = std::get_if<T>(&std::get<Event>(got))) return std::move(*e);
    }
  }

  std::string device_;
  ScanOptions options_;
  std::uint64_t id_;
  Channel channel_;
};

}  // namespace

std::shared_future<void> refresh() {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> ready = done->get_future().share();
  Worker::get().post([done] {
    std::vector<Scanner> scanners;
    const SANE_Device** devices = nullptr;
    if (Worker::get().ready() && sane_get_devices(&devices, SANE_TRUE) == SANE_STATUS_GOOD &&
        devices != nullptr) {
      for (const SANE_Device** d = devices; *d != nullptr; ++d) {
        const SANE_Device& dev = **d;
        if (dev.name == nullptr || is_network_device(dev.name)) continue;
        Scanner s = scanner_for(dev.name, device_name(dev.vendor != nullptr ? dev.vendor : "",
                                                      dev.model != nullptr ? dev.model : ""));
        if (std::none_of(scanners.begin(), scanners.end(),
                         [&](const Scanner& o) { return o.id == s.id; }))
          scanners.push_back(std::move(s));
      }
    }
    {
      std::lock_guard lock(listing().mutex);
      listing().scanners = std::move(scanners);
    }
    done->set_value();
  });
  return ready;
}

std::vector<Scanner> found() {
  std::lock_guard lock(listing().mutex);
  return listing().scanners;
}

ScanResult scan(std::string_view device, const ScanOptions& options) {
  // SANE opens its first device for an empty name; no listed device has one.
  if (device.empty() || is_network_device(device)) return tl::unexpected(ScanError::gone());
  const auto hold = DeviceHold::take(std::string(device));
  if (!hold) return tl::unexpected(ScanError::busy());
  return Scan(std::string(device), options).run();
}

}  // namespace fin_scanner::sane
