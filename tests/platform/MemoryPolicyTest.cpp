// Giving back a library's code pages: they leave this process and come back
// as the code runs again; its writable data stays as it was.
#include "platform/MemoryPolicy.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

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

} // namespace
