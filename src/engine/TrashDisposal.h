#pragma once

#include <string>

#include "engine/MirrorChanges.h"

class CTrashBin;

// Makes a mirror of destination keep what it replaces or removes in the Trash of bin, and leave that
// Trash itself, and every folder that holds it, in place (restoring a whole home folder would otherwise
// trash the Trash's own entries again). bin must be prepared for destination.
void KeepInTrash(CTrashBin& bin, const std::string& destination, CMirrorOptions* options);
