#pragma once

class CSystemCalls;

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/CFd.h"

// Where the trash is for the entries of one mount, as the freedesktop.org trash layout places it,
// held open so that nothing planted later on its path can lead elsewhere.
struct CTrashPlace
{
    CFd trash;           // the trash folder, which holds (or is to hold) files/ and info/; closed: none
    std::string strPath; // its path, for messages and for a run to recognise it by
    std::string strTop;  // the volume's top, which info files name their entries relative to; empty: absolute
    std::vector<std::pair<dev_t, ino_t>> guarded; // the trash folder and the shared folder it is in, if any
};

// Opens the folder name in dirFd, a link there refused; made, for its owner only, when missing.
CFd OpenOrMakeFolder(CSystemCalls& calls, int dirFd, const std::string& name);

// The home trash at path, made when missing. The person's own trash may be a link they made: it is
// followed, as nothing inside a trash ever is.
CTrashPlace OpenHomeTrash(CSystemCalls& calls, const std::string& path);

// The trash at the top of the mount mountId: $top/.Trash/$uid when the administrator made $top/.Trash a
// real sticky folder and $uid in it is a real folder of ours (made when missing); else $top/.Trash-$uid,
// made when missing, refused when it is a link or someone else's.
CTrashPlace OpenVolumeTrash(CSystemCalls& calls, std::uint64_t mountId);
