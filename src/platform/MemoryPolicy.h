// How the program gives memory back to the system: the allocator's settings,
// and pages it holds but no longer needs.
#pragma once

namespace MemoryPolicy {

// Blocks of a megabyte or more get pages of their own, which go back to the
// system when freed. The C library would otherwise raise that limit to the
// largest block freed so far: after the library file's parse frees tens of
// megabytes, every later buffer short of that size would be carved from the
// shared heap, whose pages stay with the process long after the buffer is
// gone (about 11 MB of a 10,000-snippet library's idle memory). Called first
// thing in main.
void returnLargeBlocksWhenFreed();

// Gives the system back the free pages inside the allocator's heaps. For a
// thread that has just freed a large structure built of many small blocks,
// which its heap would otherwise keep for the rest of the run.
void releaseFreePages();

// Drops this process's pages of the read-only parts (code and constants) of
// the shared library that holds `address`; they come back from the file as
// they are used again. For a large library that has been run and then left
// idle, whose code would otherwise stay resident for the rest of the run.
// Writable parts (relocated data, variables) are left alone.
void releaseLibraryCode(const void* address);

} // namespace MemoryPolicy
