// How the program gives memory back to the system: the allocator's settings,
// and pages it holds but no longer needs.
#pragma once

#include <cstddef>

namespace MemoryPolicy {

// Blocks of a megabyte or more get pages of their own, which go back to the
// system when freed. The C library would otherwise raise that limit to the
// largest block freed so far: after the library file's parse frees tens of
// megabytes, every later buffer short of that size would be carved from the
// shared heap, whose pages stay with the process long after the buffer is
// gone (about 11 MB of a 10,000-snippet library's idle memory). A heap's free
// top goes back to the system beyond 2 MB. Called first thing in main.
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

// Asks for the buffer of `size` bytes at `data`, about to be filled, to be
// backed by large pages where the system offers them: a fault for every
// 2 MB instead of every 4 kB, which is most of what reading a file of tens
// of megabytes costs in a virtual machine.
void preferLargePages(void* data, size_t size);

// While one lives, the allocator takes memory from the system in steps of
// 64 MB rather than page by page. For building a structure of a hundred
// megabytes out of small blocks, such as the library at its load: each
// step is a call that changes the process's memory map, which every other
// thread's faults and allocations wait for. Afterwards the usual steps
// come back, so that freed memory goes back to the system as before.
class BulkAllocation {
public:
    BulkAllocation();
    ~BulkAllocation();
    BulkAllocation(const BulkAllocation&) = delete;
    BulkAllocation& operator=(const BulkAllocation&) = delete;
};

} // namespace MemoryPolicy
