// commands.cpp: the command handler the shell is given.
#include "lib.hpp"

namespace marlow_desktop_lib {

shell::InvokeHandler command_handler(shell::Shell&) {
  // The dispatcher and its command list plug in here.
  return {};
}

}  // namespace marlow_desktop_lib
