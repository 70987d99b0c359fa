#pragma once

#include <string>

#include "platform/CTrashBin.h"

class CClock;

// One entry at a time, each call a session of its own (see CTrashBin, which a run uses for all of its
// entries: a trash found once, entries made durable a batch at a time).

// Moves the entry at path to the Trash (see CTrashBin::MoveAt).
CTrashed MoveToTrash(const std::string& path, const std::string& homeTrash, const CClock& clock);
// The same for the entry name in the folder dirFd, whose original path (in the info file) is path: an
// entry already renamed aside in its own folder goes to the Trash under the name it had.
CTrashed MoveToTrashAt(int dirFd, const std::string& name, const std::string& path, const std::string& homeTrash,
                       const CClock& clock);

// Finds, or makes, the trash that entries at path (or that would be at path) go to. Returns 0, or
// EXDEV when its volume can have none.
int MakeTrashFor(const std::string& path, const std::string& homeTrash);

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashFolder();
