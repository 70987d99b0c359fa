#pragma once

#include <string>

// Which drive a backup's copy lives on. A copy on a stick that is not plugged in must not be made again
// on the home disk below the empty mount folder: the first backup records the drive it used, beside the
// copy and in the program's own state, and later backups refuse another drive.
enum class EDriveCheck
{
    Same,          // the drive the copy was made on
    First,         // no backup recorded a drive for this copy yet
    FolderMissing, // the destination folder is not there
    Other          // the destination folder now lies on another drive
};

struct CDriveCheck
{
    EDriveCheck verdict = EDriveCheck::First;
    std::string strNow; // the identity of the destination folder's drive, when it is there
};

CDriveCheck CheckCopyDrive(const std::string& toPath);
// Records the drive the copy at toPath is on. A record that cannot be written is passed over: the copy
// itself was made, and the next backup records it again.
void RecordCopyDrive(const std::string& toPath);

// The folder of ours beside a copy, in its destination folder: ".zephyrcask/<copy name>".
std::string RecordsFolderOf(const std::string& toPath);
