// The logging category of the library's file work. File paths are logged;
// library text never is.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(libraryIoLog)
