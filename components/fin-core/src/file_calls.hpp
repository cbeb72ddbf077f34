// file_calls.hpp: the file layer's only calls of the system that name a file or a folder. Each is
// safe by what it asks for, whatever the name turns out to be when the call is made:
//  - a path-only descriptor (O_PATH) reads and writes nothing, never waits on a named pipe, and
//    its closing drops none of the process's locks;
//  - a folder opened as one (O_DIRECTORY) is never a named pipe, a device or the store;
//  - a file made new (O_CREAT | O_EXCL, no link followed) is nobody's store and no pipe;
//  - a file is opened for its contents only through a `Judged`, which only `judge` makes: a
//    regular file, not a link, that is no guarded store's;
//  - the rest name, rename or remove entries of a folder the caller opened, or change the mode
//    of a file already open, and never open what they name.
// Names given with a folder descriptor are single components (".." only to open a parent
// folder); a path is given with AT_FDCWD. A test holds every other object of the program, and
// the rest of the layer, to calling no such function of the system itself.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <tl/expected.hpp>

#include "fin_core/file_io.hpp"

namespace fin_core::file_io::calls {

// Whether a link in the last component is followed (the files of other programs, and the
// folders on the way to a path) or refused (ELOOP, or a path-only descriptor of the link).
enum class Links { follow, refuse };

// A path-only descriptor of `name`; on failure an Fd of -1, errno set.
Fd path_only(int dir, const char* name, Links links);
// The folder `name`, open for listing and syncing.
Fd folder(int dir, const char* name, Links links);
// The folder at the absolute `path`, no link followed at any step; ENOSYS where the system
// cannot say so in one call.
Fd folder_no_links(const char* path);
// The new regular file `name`, made with `mode` (less the mask) for writing, or reading and
// writing with `read_too`.
Fd made_file(int dir, const char* name, mode_t mode, bool read_too);

// A regular file, not a link, that is no guarded store's, as its path-only descriptor found it.
class Judged {
 public:
  const struct stat& status() const { return status_; }

 private:
  Judged(Fd path_only, const struct stat& status)
      : path_only_(std::move(path_only)), status_(status) {}
  friend tl::expected<Judged, int> judge(Fd path_only);
  friend Fd reopened(const Judged& file, int access);
  Fd path_only_;
  struct stat status_ {};
};
// Judges what a path-only descriptor (opened with Links::refuse, or one a link was followed
// to) names: the errno value, kNotRegular or kIsStore when it is not to be opened.
tl::expected<Judged, int> judge(Fd path_only);
// The judged file opened for its contents, without waiting: `access` is O_RDONLY, O_WRONLY or
// O_RDWR, with O_APPEND or O_TRUNC; other flags are dropped.
Fd reopened(const Judged& file, int access);

// The new folder `name`, made with `mode` (less the mask); 0 or the errno value.
int made_folder(int dir, const char* name, mode_t mode);
// Removes the entry `name` (a link as itself), or the empty folder `name` with `folder`; 0 or
// the errno value.
int removed(int dir, const char* name, bool folder);
// Gives the entry `from` the name `to`, replacing what is there with `replace`, else EEXIST
// (EINVAL where the file system cannot refuse a name that way); 0 or the errno value.
int renamed(int from_dir, const char* from, int to_dir, const char* to, bool replace);
// Gives the very file open as `file` the new name `name` beside those it has; EEXIST when the
// name is taken, replacing nothing. 0 or the errno value.
int linked(const Fd& file, int dir, const char* name);
// Sets the mode of the very file open as `file` (path-only descriptors too); 0 or the errno.
int mode_changed(const Fd& file, mode_t mode);

}  // namespace fin_core::file_io::calls
