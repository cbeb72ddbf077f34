// give_back.hpp: memory that large work has freed, given back to the system once it is done.
//
// The allocator keeps what a thread frees for that thread's arena to use again, and the commands
// run on many threads: after a large import, restore or household exchange the program would go
// on holding close to the peak of each thread that ever ran one (ten statements imported in turn
// took it from 75 MB to 1.5 GB, with nothing of it in use).
#pragma once

namespace marlow_desktop_lib {

// Returns the free memory of every arena to the system. Costs a few milliseconds; meant for the
// end of work that held tens of megabytes, not for every command.
void give_back_memory();

}  // namespace marlow_desktop_lib
