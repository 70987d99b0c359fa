#include "platform/TrashInfo.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The longest entry name that leaves room for ".trashinfo" in a name of NAME_MAX bytes.
const std::size_t kLongestEntryName = NAME_MAX - std::strlen(kTrashInfoSuffix);
// A name's last part counts as its extension (kept when the name is shortened) up to this length.
constexpr std::size_t kLongestExtension = 16;

// name cut to at most room bytes: its start, and its extension when it has a short one. A cut never
// falls inside a UTF-8 character.
std::string Shortened(const std::string& name, std::size_t room)
{
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestExtension;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    std::size_t cut = room - extension.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + extension;
}

} // namespace

std::string EscapedTrashPath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

std::string TrashInfoText(const std::string& path, const CLocalTime& deleted)
{
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", deleted.nYear, deleted.nMonth, deleted.nDay,
                  deleted.nHour, deleted.nMinute, deleted.nSecond);
    return "[Trash Info]\nPath=" + EscapedTrashPath(path) + "\nDeletionDate=" + date + "\n";
}

std::string TrashEntryName(const std::string& name, std::uint64_t attempt)
{
    std::string suffix; // appended to, since GCC 12 warns wrongly of "." + string in optimised builds
    if (attempt > 1)
        suffix.append(".").append(std::to_string(attempt));
    if (name.size() + suffix.size() <= kLongestEntryName)
        return name + suffix;
    return Shortened(name, kLongestEntryName - suffix.size()) + suffix;
}

std::string DirectorySizesLine(std::uint64_t bytes, std::int64_t infoTime, const std::string& name)
{
    return std::to_string(bytes) + " " + std::to_string(infoTime) + " " + EscapedTrashPath(name) + "\n";
}
