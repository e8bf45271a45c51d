// Facts of the current user's account record.
#pragma once

#include <QString>

#include <optional>

namespace UserAccount {

// The login shell's path from the account record (getpwuid of getuid);
// nullopt when there is no record or it names no shell.
std::optional<QString> loginShell();

} // namespace UserAccount
