/*
 * Gives each change its word for a plan; KindChanged leaves the switch and returns "kind changed".
 */
#include "engine/MirrorChanges.h"

const char* ChangeWord(EChange change)
{
    switch (change) {
    case EChange::Created:
        return "created";
    case EChange::Replaced:
        return "replaced";
    case EChange::Removed:
        return "removed";
    case EChange::KindChanged:
        break;
    }
    return "kind changed";
}
