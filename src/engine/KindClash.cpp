/*
 * Names a root's kind in one word; a file and a missing entry both read "file".
 */
#include "engine/KindClash.h"

const char* KindName(ERootKind kind)
{
    switch (kind) {
    case ERootKind::Folder:
        return "folder";
    case ERootKind::BrokenLink:
        return "link";
    case ERootKind::File:
    case ERootKind::Missing:
        break;
    }
    return "file";
}
