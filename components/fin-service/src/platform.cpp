// platform.cpp: the machine name from uname(2).
#include "fin_service/platform.hpp"

#include <sys/utsname.h>

namespace fin_service {

std::string machine_name() {
  struct utsname u {};
  if (::uname(&u) != 0 || u.machine[0] == '\0') return "unknown";
  return u.machine;
}

}  // namespace fin_service
