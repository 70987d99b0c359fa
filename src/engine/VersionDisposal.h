#pragma once

#include "engine/MirrorChanges.h"

class CVersionRun;

// Makes a backup's mirror keep what it replaces or removes among versions's, and write down there what it
// creates and whose attributes it changes, each before it does.
void KeepAsVersions(CVersionRun& versions, CMirrorOptions* options);
