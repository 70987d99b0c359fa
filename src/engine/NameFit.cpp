/*
 * Decides which source names a destination drive cannot hold as they are. NameMisfitOf checks one
 * name against the drive's traits in a fixed order (refused characters, trailing dot or space,
 * reserved names, then length) and reports only the first problem. FindNameMisfits runs it over a
 * folder's names and, on drives that fold case, groups the names that passed by their folded form
 * to find case twins.
 */
#include "engine/NameFit.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>
#include <utility>

#include "platform/Utf8Text.h"

namespace {

// Case mapping needs a locale that knows Unicode, whatever the program's own locale is.
locale_t UnicodeLocale()
{
    // Made once and never freed. When "C.UTF-8" is unavailable newlocale gives null, and UpperCase
    // then leaves non-ASCII characters as they are.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    const locale_t locale = UnicodeLocale();
    return locale == nullptr ? c : static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
}

// Characters beyond the Basic Multilingual Plane take two UTF-16 units, the length Windows drives count.
std::size_t Utf16Length(std::string_view name)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < name.size();) {
        // A character at U+1F600 counts two units, so "a" followed by it counts 3 units against 5
        // bytes.
        units += NextUtf8Character(name, &at) >= 0x10000 ? 2 : 1;
    }
    return units;
}

// "aux", "con.txt", "LPT1.tar.gz": what is before the first dot, in any case.
bool IsReservedName(std::string_view name)
{
    // With no dot, find gives npos and the whole name is the stem. Trailing spaces are dropped, so
    // "con .txt" is reserved too.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

bool IsWindowsCharacter(unsigned char c)
{
    constexpr std::string_view kRefused = "<>:\"\\|?*";
    return c < 0x20 || kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string FoldCase(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const char32_t c = NextUtf8Character(name, &at);
        // A result of 0 copies only the byte at start, without case mapping.
        if (c == 0)
            folded.push_back(name[start]);
        else
            AppendUtf8(UpperCase(c), &folded);
    }
    return folded;
}

std::string AlteredName(std::string_view name, const CDriveTraits& drive)
{
    if (!drive.bRefusesTrailingDotOrSpace)
        return {};
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '))
        --end;
    // Nothing is returned when the name has no trailing dots or spaces, and nothing for a name
    // made only of them, such as "..".
    if (end == name.size() || end == 0)
        return {};
    return std::string(name.substr(0, end));
}

CNameMisfit NameMisfitOf(std::string_view name, const CDriveTraits& drive)
{
    // Starts as Fits; each check returns at its problem, so a name never reports more than one
    // misfit.
    CNameMisfit misfit{std::string(name), ENameMisfit::Fits, {}};
    if (drive.bRefusesWindowsCharacters) {
        const auto bad = std::find_if(name.begin(), name.end(),
                                      [](char c) { return IsWindowsCharacter(static_cast<unsigned char>(c)); });
        if (bad != name.end()) {
            misfit.why = ENameMisfit::WindowsCharacter;
            misfit.strDetail = std::string(1, *bad);
            return misfit;
        }
    }
    if (drive.bRefusesTrailingDotOrSpace && !name.empty() && (name.back() == '.' || name.back() == ' ')) {
        misfit.why = ENameMisfit::TrailingDotOrSpace;
        return misfit;
    }
    if (drive.bRefusesReservedNames && IsReservedName(name)) {
        misfit.why = ENameMisfit::ReservedName;
        return misfit;
    }
    if ((drive.bNameLengthInUtf16 ? Utf16Length(name) : name.size()) > drive.nLongestName)
        misfit.why = ENameMisfit::TooLong;
    return misfit;
}

std::vector<CNameMisfit> FindNameMisfits(const CNameList& names, const CDriveTraits& drive,
                                         const std::function<bool(std::string_view)>& copyHas)
{
    std::vector<CNameMisfit> misfits;
    std::vector<std::pair<std::string, std::size_t>> folded; // of the names that fit otherwise
    for (std::size_t i = 0; i < names.size(); ++i) {
        CNameMisfit misfit = NameMisfitOf(names[i], drive);
        // Only names that fit otherwise are folded, so a name already refused is never also listed
        // as a twin.
        if (misfit.why != ENameMisfit::Fits)
            misfits.push_back(std::move(misfit));
        else if (drive.bFoldsCase)
            folded.emplace_back(FoldCase(names[i]), i);
    }
    // Sorted by folded name, and within one by the names' own byte order.
    std::sort(folded.begin(), folded.end());
    // Each run of equal folded names is one group. "Photo.JPG" and "photo.jpg" both fold to
    // "PHOTO.JPG" and sort 'P' before 'p'.
    for (std::size_t first = 0; first < folded.size();) {
        std::size_t end = first + 1;
        while (end < folded.size() && folded[end].first == folded[first].first)
            ++end;
        std::size_t kept = first;
        // A group of one skips this loop and stays unreported. Otherwise the first name whose copy
        // already stands under it is kept, else the first in byte order.
        for (std::size_t i = first; i < end && end - first > 1; ++i) {
            if (copyHas(names[folded[i].second])) {
                kept = i;
                break;
            }
        }
        // Every other name of the group becomes a CaseTwin, with the kept name as its detail.
        for (std::size_t i = first; i < end; ++i) {
            if (i != kept)
                misfits.push_back({std::string(names[folded[i].second]), ENameMisfit::CaseTwin,
                                   std::string(names[folded[kept].second])});
        }
        first = end;
    }
    return misfits;
}
