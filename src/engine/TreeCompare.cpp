#include "engine/TreeCompare.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/AttributeCompare.h"
#include "engine/ContentCompare.h"
#include "engine/EntryCompare.h"
#include "engine/ExclusionRules.h"
#include "engine/EntryRecords.h"
#include "engine/HardLinkMatch.h"
#include "platform/DriveTraits.h"
#include "platform/CFd.h"
#include "platform/CTreeWalk.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// The original walked as its folders list their entries, a piece at a time, each entry looked up in the
// copy's folder by name; once a folder of the original was read to its end, the copy's folder is listed
// for the entries it has that the original lacks. Neither folder is held whole.
class CTreeComparer
{
public:
    CTreeComparer(const std::function<void(const std::string&, std::uint64_t)>& progress,
                  const std::function<void(const CDifference&)>& found, const std::string& originalRoot,
                  const std::string& copyRoot, const CDriveTraits& copyDrive, CSystemCalls& originalCalls,
                  CSystemCalls& copyCalls)
        : m_originalCalls(originalCalls), m_copyCalls(copyCalls),
          m_original(ENameOrder::AsListed, CFolderStack::kOpenLevels, originalCalls),
          m_copyFolders(CFolderStack::kOpenLevels, copyCalls), m_strRootFolder(WithTrailingSeparator(originalRoot)),
          m_contents(progress), m_found(found), m_copyDrive(copyDrive)
    {
        // A copy on a drive that cannot hold everything is compared as its records say its original was.
        if (!copyDrive.KeepsEverything())
            m_copyRecords = CEntryRecords::Load(copyCalls, copyRoot);
    }

    // Compares the two roots, and everything below them when they are folders.
    void Compare(const CEntryRef& original, const CEntryRef& copy, const std::string& path)
    {
        CompareEntry(original, copy, path);
        while (!m_original.IsEmpty() && !m_bLost)
            Step();
    }

    std::uint64_t m_nDifferences = 0;
    const CExclusionRules* m_pRules = nullptr;
    std::uint64_t m_nLeftOut = 0;

private:
    void Add(const char* what, const std::string& path, const std::string& detail)
    {
        HandOn({what, path, detail});
    }

    // Each difference goes to the caller as it is found: a copy that differs everywhere is not held whole.
    void HandOn(const CDifference& difference)
    {
        ++m_nDifferences;
        m_found(difference);
    }

    // The differences the helpers below find in one entry, handed on.
    void HandOn(const std::vector<CDifference>& differences)
    {
        for (const CDifference& difference : differences)
            HandOn(difference);
    }

    // The path in the original of an entry of the deepest folder, or with no name, of that folder itself
    // (with a separator at its end).
    std::string PathOf(std::string_view name = {}) const
    {
        const std::string_view below = m_original.PathBelowStart();
        std::string path;
        path.reserve(m_strRootFolder.size() + below.size() + name.size());
        path.append(m_strRootFolder).append(below).append(name);
        return path;
    }

    // The path in the original of the deepest folder itself.
    std::string FolderPath() const
    {
        std::string path = PathOf();
        if (path.size() > 1)
            path.pop_back();
        return path;
    }

    // Goes on with the next name of the deepest folder of the original.
    void Step()
    {
        if (!m_original.HasNext())
            return Leave();
        const std::string name = m_original.TakeName();
        if (IsLeftOut(m_original.Folder(), name, m_originalCalls))
            return;
        CompareEntry(CEntryRef::Named(m_original.Folder(), name, m_originalCalls),
                     CEntryRef::Named(m_copyFolders.Top().folder.Get(), name, m_copyCalls), PathOf(name));
    }

    // The entries of the deepest folder of the copy that the original's lacks.
    void FindExtras()
    {
        const int originalFd = m_original.Folder();
        const int copyFd = m_copyFolders.Top().folder.Get();
        const int error = ForEachFolderName(
            copyFd,
            [&](const char* name) {
                // An entry the original has was compared as the original's folder was read; one that cannot
                // be looked up there was reported then.
                struct stat st = {};
                if (m_originalCalls.FstatAt(originalFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
                    return;
                if (!IsLeftOut(copyFd, name, m_copyCalls))
                    Add("extra", PathOf(name), "");
            },
            m_copyCalls);
        if (error != 0)
            Add("unreadable", FolderPath(), std::string("in the copy: ") + std::strerror(error));
    }

    void CompareEntry(const CEntryRef& original, const CEntryRef& copy, const std::string& path)
    {
        struct stat a = {};
        struct stat b = {};
        if (original.Calls().FstatAt(original.nDirFd, original.pszName, &a, AT_SYMLINK_NOFOLLOW) != 0)
            return Add("unreadable", path, std::strerror(errno));
        if (copy.Calls().FstatAt(copy.nDirFd, copy.pszName, &b, AT_SYMLINK_NOFOLLOW) != 0)
            return Add(errno == ENOENT ? "missing" : "unreadable", path, errno == ENOENT ? "" : std::strerror(errno));
        // A bind mount can make an entry of the copy the original's own: compared with itself, it would pass.
        if (IsSameEntry(a, b))
            return Add("same", path, "the copy is the original itself");
        const bool isStandIn = S_ISREG(b.st_mode);
        std::string linkTarget;
        const bool recorded = !m_copyRecords.empty() &&
                              m_copyRecords.Apply(RelativeToRoot(path), &b, &linkTarget, m_copyDrive.nTimeStepNs);
        const bool linkStandIn = isStandIn && S_ISLNK(b.st_mode);
        std::vector<CDifference> differences;
        const bool compareMore = CompareEntries(original, a, copy, b, path, differences,
                                                linkStandIn ? &linkTarget : nullptr,
                                                recorded ? 1 : m_copyDrive.nTimeStepNs);
        HandOn(differences);
        if (!compareMore)
            return;
        if (linkStandIn)
            return; // the drive holds the link as a file with its target, nothing more
        // Files and folders are opened anyway: their attributes are read through the descriptors, the
        // cheapest way.
        if (S_ISREG(a.st_mode)) {
            CompareFiles(original, a, copy, b, path);
        } else if (S_ISDIR(a.st_mode)) {
            Enter(original, a, copy, b, path);
        } else {
            CompareAttributes(original, copy, path);
        }
    }

    // Whether the exclusions leave out the entry name of the deepest folder (open at dirFd, read through
    // calls), as a run does; counted when they do.
    bool IsLeftOut(int dirFd, const std::string& name, CSystemCalls& calls)
    {
        if (m_pRules == nullptr)
            return false;
        struct stat st = {};
        bool noDump = false;
        if (calls.FstatAtMarked(dirFd, name.c_str(), &st, &noDump) != 0)
            st.st_mode = 0;
        const bool leftOut = m_pRules->LeavesOutMarked(noDump) ||
                             m_pRules->LeavesOutEntry(calls, dirFd, RelativeToRoot(PathOf(name)), st);
        m_nLeftOut += leftOut ? 1 : 0;
        return leftOut;
    }

    // Where the original is the root, or a path below it: what the copy's records are keyed by.
    std::string RelativeToRoot(const std::string& path) const
    {
        return path.size() <= m_strRootFolder.size() ? std::string() : path.substr(m_strRootFolder.size());
    }

    // Attributes and hard links are compared only where the copy's drive can hold them.
    void CompareAttributes(const CEntryRef& original, const CEntryRef& copy, const std::string& path)
    {
        if (!m_copyDrive.bKeepsXattrs)
            return;
        std::vector<CDifference> differences;
        ::CompareAttributes(original, copy, path, differences);
        HandOn(differences);
    }

    void CompareFiles(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
                      const std::string& path)
    {
        // Through its records, a copy on a drive without hard links tells which names were one file.
        if (m_copyDrive.bKeepsHardLinks || !m_copyRecords.empty()) {
            std::vector<CDifference> linked;
            m_hardLinks.Compare(a, b, path, linked);
            HandOn(linked);
        }
        const CFd originalFile(OpenForReading(original), original.Calls());
        const CFd copyFile(originalFile.IsOpen() ? OpenForReading(copy) : -1, copy.Calls());
        if (!originalFile.IsOpen() || !copyFile.IsOpen())
            return Add("unreadable", path, std::strerror(errno));
        const CEntryRef originalOpen = CEntryRef::Open(originalFile.Get(), m_originalCalls);
        const CEntryRef copyOpen = CEntryRef::Open(copyFile.Get(), m_copyCalls);
        CompareAttributes(originalOpen, copyOpen, path);
        if (a.st_size == b.st_size) {
            std::vector<CDifference> content;
            m_contents.Compare(originalOpen, copyOpen, path, content);
            HandOn(content);
        }
    }

    void Enter(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
               const std::string& path)
    {
        // A folder already on the way down, on either side, would be walked round in a circle (a bind mount of
        // a folder above it) or compared with the other tree's own folder.
        if (m_original.Holds(a) || m_copyFolders.Holds(a) || m_original.Holds(b) || m_copyFolders.Holds(b))
            return Add("unreadable", path, "it leads back into a folder above it");
        if (const int error = m_original.Enter(original.nDirFd, original.pszName, a); error != 0)
            return Add("unreadable", path, std::strerror(error));
        CFd copyFolder(OpenFolderAt(copy.nDirFd, copy.pszName, m_copyCalls), m_copyCalls);
        if (!copyFolder.IsOpen()) {
            const int error = errno;
            m_original.Leave();
            return Add("unreadable", path, std::string("in the copy: ") + std::strerror(error));
        }
        m_copyFolders.Push(std::move(copyFolder), b);
        CompareAttributes(CEntryRef::Open(m_original.Folder(), m_originalCalls),
                          CEntryRef::Open(m_copyFolders.Top().folder.Get(), m_copyCalls), path);
    }

    void Leave()
    {
        if (const int error = m_original.ListingError(); error != 0)
            Add("unreadable", FolderPath(), std::strerror(error));
        else
            FindExtras();
        const int originalError = m_original.Leave();
        const int copyError = m_copyFolders.Pop();
        if (originalError != 0 || copyError != 0) {
            // The folder above was moved or removed meanwhile: the rest of it cannot be found again.
            Add("unreadable", PathOf(), std::strerror(originalError != 0 ? originalError : copyError));
            m_bLost = true;
        }
    }

    CSystemCalls& m_originalCalls;
    CSystemCalls& m_copyCalls;
    CTreeWalk m_original;
    CFolderStack m_copyFolders;
    std::string m_strRootFolder; // the original's root, with a separator at its end
    CContentCompare m_contents;
    std::function<void(const CDifference&)> m_found;
    CHardLinkMatch m_hardLinks;
    bool m_bLost = false;
    CDriveTraits m_copyDrive;
    CEntryRecords m_copyRecords;
};

} // namespace

CTreeComparison CompareTrees(const std::string& original, const std::string& copy,
                             const std::function<void(const std::string& path, std::uint64_t bytes)>& progress,
                             const std::function<void(const CDifference&)>& found, CSystemCalls& originalCalls,
                             CSystemCalls& copyCalls, const CExclusionRules* rules)
{
    CTreeComparison result;
    const auto refuse = [&](const char* what, const std::string& path, const std::string& detail) {
        found({what, path, detail});
        result.nDifferences = 1;
        return result;
    };
    const CRootEntry from = LookUpRoot(original, originalCalls);
    const CRootEntry to = LookUpRoot(copy, copyCalls);
    if (from.kind == ERootKind::Missing || from.kind == ERootKind::BrokenLink)
        return refuse("missing", original, "the original is not there");
    if (to.kind == ERootKind::Missing || to.kind == ERootKind::BrokenLink)
        return refuse("missing", copy, "the copy is not there");
    // Where each really is, links at the roots followed, as a run's refusal looks at it.
    // Trees on two sides (the copy on another machine) never overlap.
    if (&originalCalls == &copyCalls)
        result.overlap = FindOverlap(from.strPath, to.strPath);
    if (result.overlap != EOverlap::None)
        return result;
    const CFd fromDir(OpenFolder(ParentFolder(from.strPath), originalCalls), originalCalls);
    const CFd toDir(OpenFolder(ParentFolder(to.strPath), copyCalls), copyCalls);
    if (!fromDir.IsOpen() || !toDir.IsOpen())
        return refuse("unreadable", original, std::strerror(errno));
    const std::string fromName(LastPathComponent(from.strPath));
    const std::string toName(LastPathComponent(to.strPath));
    CTreeComparer walk(progress, found, original, to.strPath, DriveTraitsOf(toDir.Get(), copyCalls), originalCalls,
                       copyCalls);
    walk.m_pRules = rules;
    walk.Compare(CEntryRef::Named(fromDir.Get(), fromName, originalCalls),
                 CEntryRef::Named(toDir.Get(), toName, copyCalls), original);
    result.nDifferences = walk.m_nDifferences;
    result.nLeftOut = walk.m_nLeftOut;
    return result;
}
