// give_back.cpp: glibc's own call for it.
#include "give_back.hpp"

#include <malloc.h>

namespace marlow_desktop_lib {

void give_back_memory() {
  (void)::malloc_trim(0);
}

}  // namespace marlow_desktop_lib
