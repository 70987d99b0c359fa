/*
 * Reads exclusion rule lines and answers whether an entry is left out. Parse splits the text into
 * numbered lines and notes the two switch lines for the built-in rules. It keeps each line that
 * gives a pattern, in order. Deciding finds the last matching rule, which LeavesOut and
 * DecidingLine use. LeavesOutFolder and LeavesOutFolderAt check a folder for a cache directory
 * tag, and LeavesOutEntry joins the two checks.
 */
#include "engine/ExclusionRules.h"

#include <fcntl.h>

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// What a cache directory tag starts with (https://bford.info/cachedir/): a folder that holds one is a
// cache a program can make again.
constexpr std::string_view kCacheDirSignature = "Signature: 8a477f597d28d172789f06886806bc55";

} // namespace

CExclusionRules CExclusionRules::Parse(std::string_view text, std::vector<CBadLine>* bad)
{
    CExclusionRules rules;
    int number = 0;
    // When the text ends with '\n', start reaches its size and no empty last line is counted.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // A switch line still goes on to pattern parsing below, like any other line.
        if (line == kNoCacheDirTagLine)
            rules.bCacheDirTags = false;
        if (line == kNoDumpLine)
            rules.bNoDump = false;
        std::string why;
        CIgnorePattern pattern = CIgnorePattern::Parse(line, &why);
        // Reporting a line and keeping its pattern are separate choices, each made from its own
        // result.
        if (!why.empty() && bad != nullptr)
            bad->push_back({number, std::string(line), why});
        if (!pattern.IsEmpty())
            rules.m_rules.push_back({std::move(pattern), number});
    }
    return rules;
}

const CExclusionRules::CRule* CExclusionRules::Deciding(std::string_view relative, bool isFolder) const
{
    // The scan runs from the last rule backwards, so the first match found is the last one in the
    // text.
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        if (rule->pattern.Matches(relative, isFolder))
            return &*rule;
    }
    return nullptr;
}

bool CExclusionRules::LeavesOut(std::string_view relative, bool isFolder) const
{
    const CRule* rule = Deciding(relative, isFolder);
    // A matching rule that takes back means the entry is copied.
    return rule != nullptr && !rule->pattern.TakesBack();
}

bool CExclusionRules::LeavesOutFolder(CSystemCalls& calls, int folderFd) const
{
    if (!bCacheDirTags)
        return false;
    // O_NOFOLLOW keeps a link named like the tag from being followed. If the open fails, nothing
    // is read and the folder is kept.
    const CFd tag(calls.OpenAt(folderFd, kCacheDirTag, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0), calls);
    char start[kCacheDirSignature.size()];
    std::size_t got = 0;
    // Short reads are repeated until the signature's length is reached or the file ends.
    while (tag.IsOpen() && got < sizeof start) {
        const ssize_t read = calls.Read(tag.Get(), start + got, sizeof start - got);
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    // Only the first bytes are compared. A shorter file does not count, and whatever follows the
    // signature is ignored.
    return got == sizeof start && std::string_view(start, got) == kCacheDirSignature;
}

bool CExclusionRules::LeavesOutFolderAt(CSystemCalls& calls, int parentFd, const std::string& name) const
{
    if (!bCacheDirTags)
        return false;
    const CFd folder(OpenFolderAt(parentFd, name, calls), calls);
    return folder.IsOpen() && LeavesOutFolder(calls, folder.Get());
}

bool CExclusionRules::LeavesOutEntry(CSystemCalls& calls, int parentFd, std::string_view relative,
                                     const struct stat& st) const
{
    const bool isFolder = S_ISDIR(st.st_mode);
    // The tag is looked for only in folders that no rule already leaves out. It is opened by the
    // last part of relative inside parentFd.
    return LeavesOut(relative, isFolder) ||
           (isFolder && LeavesOutFolderAt(calls, parentFd, std::string(LastPathComponent(relative))));
}

int CExclusionRules::DecidingLine(std::string_view relative, bool isFolder) const
{
    const CRule* rule = Deciding(relative, isFolder);
    return rule != nullptr ? rule->nLine : 0;
}
