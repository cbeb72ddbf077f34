// sanitizers.hpp: MARLOW_ASAN is defined in builds under the address sanitizer, whose allocator
// has no fork handlers: a child forked while another thread is inside it can deadlock there
// (glibc's own malloc has them), so tests that fork beside allocating threads skip there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MARLOW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARLOW_ASAN 1
#endif
#endif
