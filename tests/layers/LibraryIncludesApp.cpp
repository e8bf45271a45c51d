// Not part of any program: the library's code reaching up into app with angle
// brackets. It is compiled with the library's own include roots, and the build
// must refuse it for want of the app header.
#include <library/LibraryStore.h>

#include <app/LibraryEdits.h>
