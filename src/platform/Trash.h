#pragma once

#include <string>

class CClock;

// Where an entry went in the desktop Trash.
struct CTrashed
{
    int nError = 0;             // 0, or why the entry could not be trashed (EXDEV: no trash on its volume)
    std::string strTrashFolder; // the trash it went to (holding files/ and info/)
    std::string strName;        // its name in files/, and with ".trashinfo" in info/
};

// Moves an entry (a file, a link, or a whole folder as one entry) to the Trash in the freedesktop.org
// trash layout every Linux desktop shares, so that a file manager can put it back: the home trash
// ($XDG_DATA_HOME/Trash) for the home's volume; on another volume $topdir/.Trash/$uid when the
// administrator made $topdir/.Trash (a sticky folder, no link), else $topdir/.Trash-$uid. Each entry
// gets an info file with its original path and the deletion date; a trashed folder's size goes into the
// trash's directorysizes cache. Nothing is copied: an entry that cannot be renamed into a trash on its
// own volume is left where it is, and the error says so.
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
