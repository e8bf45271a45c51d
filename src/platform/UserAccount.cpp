/*
 * Reads the login shell from the account record, not from the SHELL variable.
 */
#include "platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserAccount {

std::optional<QString> loginShell()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record{};
    passwd* result = nullptr;
    // A missing record is no error: the call returns 0 and leaves result null, so both are tested.
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &result) != 0 || !result)
        return std::nullopt;
    if (!result->pw_shell || !*result->pw_shell)
        return std::nullopt;
    return QString::fromLocal8Bit(result->pw_shell);
}

} // namespace UserAccount
