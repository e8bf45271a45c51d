// Every test process runs against private, empty XDG folders so that no test
// reads or writes the user's real settings or library.
#pragma once

#include <QString>

namespace testenv {

// The temporary root that holds this process's XDG folders.
QString root();

} // namespace testenv
