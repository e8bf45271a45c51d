/*
 * Hands callers one shared object, built on the first call.
 */
#include "app/LibraryIONotifications.h"

LibraryIONotifications& LibraryIONotifications::shared()
{
    static LibraryIONotifications instance;
    return instance;
}
