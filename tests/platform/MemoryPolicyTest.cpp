// Giving back a library's code pages: they leave this process and come back
// as the code runs again; its writable data stays as it was. And the
// allocator's settings: scratch used over and over stays with its thread.
#include "platform/MemoryPolicy.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace {

// The resident kilobytes of the mapping that holds `address`, read with the
// C library alone, so that reading it runs none of the code it measures.
long residentKilobytesAt(const void* address)
{
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return -1;
    char line[512];
    bool inside = false;
    long resident = -1;
    while (resident < 0 && std::fgets(line, sizeof line, smaps)) {
        std::uintptr_t start = 0, end = 0;
        // Only a mapping's first line starts with two hex numbers and a dash.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2)
            inside = wanted >= start && wanted < end;
        else if (inside && std::strncmp(line, "Rss:", 4) == 0)
            resident = std::strtol(line + 4, nullptr, 10);
    }
    std::fclose(smaps);
    return resident;
}

TEST(MemoryPolicyTest, ALibrarysCodeLeavesAndComesBackAsItRuns)
{
    const auto* code = reinterpret_cast<const void*>(&qVersion);
    const QString before = QStringLiteral("still %1").arg(42);
    const long resident = residentKilobytesAt(code);
    ASSERT_GT(resident, 64);
    MemoryPolicy::releaseLibraryCode(code);
    EXPECT_LT(residentKilobytesAt(code), resident / 4);
    EXPECT_STREQ(qVersion(), QT_VERSION_STR);
    EXPECT_EQ(QStringLiteral("still %1").arg(42), before);
    EXPECT_GT(residentKilobytesAt(code), 0);
}

long minorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A search over a large library takes a few hundred kilobytes of scratch
// and frees it when it answers; with the program's settings the next search
// on the thread finds those pages where they were. Were the heap's free top
// handed back to the system past 128 kB, every use would fault all of them
// in again: an agent's searches ran at a third of their speed so.
TEST(MemoryPolicyTest, ScratchFreedAfterEachUseIsNotFaultedInAgain)
{
    MemoryPolicy::returnLargeBlocksWhenFreed();
    constexpr size_t scratch = 800 * 1024;
    constexpr int uses = 10;
    long laterFaults = -1;
    std::thread([&] {
        const auto use = [] {
            const std::unique_ptr<char[]> block(new char[scratch]);
            std::memset(block.get(), 1, scratch);
            // Keeps the compiler from leaving the block out.
            asm volatile("" : : "r"(block.get()) : "memory");
        };
        use();
        const long before = minorFaultsOfThisThread();
        for (int i = 1; i < uses; ++i)
            use();
        laterFaults = minorFaultsOfThisThread() - before;
    }).join();
    const long pagesPerUse = long(scratch / 4096);
    EXPECT_LT(laterFaults, pagesPerUse) << "faults over " << uses - 1 << " uses after the first";
}

} // namespace
