// The "library-io" logging category.
#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(libraryIoLog, "library-io")
