// single_instance.hpp: one running copy per data folder.
//
// The running copy holds an flock on "marlow-<hash>.lock" and listens on the Unix socket
// "marlow-<hash>.sock", both in the user's runtime folder ($XDG_RUNTIME_DIR when it is the
// user's own, mode 0700), else in the data folder itself (also 0700); <hash> names the data
// folder, so copies on different data folders never meet. A second start sends its arguments
// and working folder over the socket and ends. Only a peer of the same user is heard, and
// peers are heard side by side, so idle connections to the socket cannot delay a hand-over.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace marlow_desktop_lib {

class SingleInstance {
 public:
  // Runs on the listening thread with the second copy's arguments and working folder.
  using Callback = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // The arguments went to the running copy; this process should end.
  struct HandedOver {};
  using Outcome = std::variant<std::unique_ptr<SingleInstance>, HandedOver>;

  // Becomes the running copy for `data_folder`, or hands `args` to the one that runs. Errors: the
  // folder of the lock cannot be made or opened, or a running copy does not answer.
  [[nodiscard]] static tl::expected<Outcome, std::string> acquire(
      const std::filesystem::path& data_folder, const std::vector<std::string>& args,
      Callback on_second_start);

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // Stops listening and removes the socket; the lock goes with its descriptor.
  ~SingleInstance();

  // "marlow-" and 16 hexadecimal digits of a hash of the data folder's absolute path.
  static std::string name_for(const std::filesystem::path& data_folder);
  // Where the lock and socket of `data_folder` live; the data folder is made (private) when it
  // is the place.
  [[nodiscard]] static tl::expected<std::filesystem::path, std::string> folder(
      const std::filesystem::path& data_folder);

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Only `acquire` makes one (the key is private).
  // `wake`: a pipe; a byte written to it ends the listening thread.
  SingleInstance(Key, int lock_fd, int listen_fd, const int wake[2], std::filesystem::path socket,
                 Callback callback);

 private:
  void serve();

  int lock_fd_;
  int listen_fd_;
  int wake_[2];
  std::filesystem::path socket_;
  Callback callback_;
  std::thread listener_;  // last: started once the rest exists
};

}  // namespace marlow_desktop_lib
