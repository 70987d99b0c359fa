#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveTraits.h"
#include "platform/NameList.h"

// Whether the drive a copy goes to can hold a source entry under the entry's own name. A drive that
// folds case holds one of "Photo.JPG" and "photo.jpg"; one formatted for Windows drops a trailing dot
// ("report." is stored as "report") and refuses some characters. Written anyway, such entries land on
// each other or under another name, and the next run takes the altered name for a stale one.
enum class ENameMisfit
{
    Fits,
    CaseTwin,          // another name of the folder differs from it only in case
    WindowsCharacter,  // one of <>:"\|? * or a control character
    TrailingDotOrSpace,
    ReservedName, // a device name of Windows: CON, PRN, AUX, NUL, COM1-9, LPT1-9, also before an extension
    TooLong
};

struct CNameMisfit
{
    std::string strName;
    ENameMisfit why = ENameMisfit::Fits;
    std::string strDetail; // the twin kept in its place, or the character refused
};

// The name as a drive that does not tell case apart compares it: each character in upper case. Bytes
// that are not UTF-8 are kept as they are.
std::string FoldCase(std::string_view name);

// What the drive would store for a name it alters rather than refuses ("report." as "report"): the name
// a copy written by another program may hold for it. Empty when the drive stores the name as it is.
std::string AlteredName(std::string_view name, const CDriveTraits& drive);

// The names of a folder that the drive cannot hold as they are. Of names that fold to one, all but one:
// the one whose copy stands there under exactly that name (copyHas tells), else the first in byte order.
std::vector<CNameMisfit> FindNameMisfits(const CNameList& names, const CDriveTraits& drive,
                                         const std::function<bool(std::string_view)>& copyHas);

// The same, for one name on its own (no twins).
CNameMisfit NameMisfitOf(std::string_view name, const CDriveTraits& drive);
