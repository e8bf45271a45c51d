// Folder comparison, recursing into subfolders.
#include "library/Folder.h"

// QList equality is ordered, so the same subfolders in another order compare unequal.
bool Folder::operator==(const Folder& other) const
{
    return id == other.id && name == other.name && prompts == other.prompts &&
           subfolders == other.subfolders && createdAt == other.createdAt;
}
