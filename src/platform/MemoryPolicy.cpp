// The allocator's settings and the pages given back, through glibc's
// allocator, its loader's list of libraries and madvise.
#include "platform/MemoryPolicy.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <utility>

namespace MemoryPolicy {

void returnLargeBlocksWhenFreed()
{
    // A fixed threshold also keeps the C library from moving it.
    constexpr int largeBlock = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, largeBlock);
    // Fixing it fixes the trim threshold as well, at 128 kB, where a heap
    // gives back its free top: a thread that frees a few hundred kB of
    // scratch after each piece of work (an agent's search over a large
    // library) would hand those pages back every time and fault them in
    // again the next, at three times the cost of the search. Twice the
    // threshold is where the C library would have put it.
    mallopt(M_TRIM_THRESHOLD, 2 * largeBlock);
}

void releaseFreePages()
{
    malloc_trim(0);
}

void preferLargePages(void* data, size_t size)
{
    constexpr std::uintptr_t largePage = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Only whole large pages inside the buffer: the pages at its edges may
    // hold the allocator's own blocks.
    const std::uintptr_t first = (start + largePage - 1) / largePage * largePage;
    const std::uintptr_t last = (start + size) / largePage * largePage;
    // Refused where large pages are switched off; the buffer then fills
    // page by page as before.
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

namespace {
std::mutex bulkMutex;
int bulkBuilders = 0;
// The C library's own default.
constexpr int usualTopPad = 128 * 1024;
constexpr int bulkTopPad = 64 * 1024 * 1024;
} // namespace

BulkAllocation::BulkAllocation()
{
    const std::lock_guard lock(bulkMutex);
    if (bulkBuilders++ == 0)
        mallopt(M_TOP_PAD, bulkTopPad);
}

BulkAllocation::~BulkAllocation()
{
    const std::lock_guard lock(bulkMutex);
    if (--bulkBuilders == 0)
        mallopt(M_TOP_PAD, usualTopPad);
}

void releaseLibraryCode(const void* address)
{
    struct Search {
        std::uintptr_t address;
        std::uintptr_t pageSize;
    } search{reinterpret_cast<std::uintptr_t>(address), std::uintptr_t(sysconf(_SC_PAGESIZE))};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const auto& [wanted, page] = *static_cast<Search*>(data);
            const auto segment = [info](const ElfW(Phdr) & header) {
                const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
                return std::pair(start, start + header.p_memsz);
            };
            bool holds = false;
            for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
                const auto [start, end] = segment(info->dlpi_phdr[i]);
                holds = info->dlpi_phdr[i].p_type == PT_LOAD && wanted >= start && wanted < end;
            }
            if (!holds)
                return 0;
            // A library whose code the loader patched in place holds pages
            // that exist nowhere else.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* entry =
                    reinterpret_cast<const ElfW(Dyn)*>(segment(info->dlpi_phdr[i]).first);
                for (; entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_TEXTREL ||
                        (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)))
                        return 1;
                }
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD || (header.p_flags & PF_W))
                    continue;
                // Whole pages inside the segment only: an edge page may be
                // shared with a writable neighbour.
                const auto [start, end] = segment(header);
                const std::uintptr_t first = (start + page - 1) / page * page;
                const std::uintptr_t last = end / page * page;
                if (first < last)
                    madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
            }
            return 1;
        },
        &search);
}

} // namespace MemoryPolicy
