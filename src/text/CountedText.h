// A count with the word for what it counts, the one way the program's texts
// write counts.
#pragma once

#include <QString>

namespace text {

// "1 folder", "3 folders", "1,200 folders": `one` for a count of 1, else
// `many`; digits grouped as the user's locale groups them.
QString counted(qint64 count, const char* one, const char* many);

} // namespace text
