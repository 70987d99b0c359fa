#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/MirrorResult.h"
#include "platform/CSystemCalls.h"

class CTempDir;

// A backup with versions: the mirror sets aside what it replaces or removes, and writes down what it
// creates. Sets *stamp to the run's (empty when it kept nothing), *dropped to the runs it dropped.
CMirrorResult BackUpKeepingVersions(const std::string& source, const std::string& copy, std::time_t when,
                                    std::string* stamp, CSystemCalls& calls = SystemCalls(),
                                    std::vector<std::string>* dropped = nullptr);

// Five backups of dir's "source" into dir's "dest/copy", each after the tree changed in another way:
// a link kept, files edited, removed, added, a mode changed, renamed away, a file become a folder and a folder become a
// file.
struct CChangingHistory
{
    std::string strSource;
    std::string strCopy;
    std::vector<std::string> stamps;    // each backup's, oldest first
    std::vector<std::string> snapshots; // the source as each backup found it
};
CChangingHistory BackUpAChangingTree(const CTempDir& dir);
