#include "engine/TreeCompare.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/AttributeCompare.h"
#include "engine/ContentCompare.h"
#include "engine/EntryCompare.h"
#include "engine/EntryRecords.h"
#include "engine/HardLinkMatch.h"
#include "platform/DriveTraits.h"
#include "platform/CFd.h"
#include "platform/CFolderStack.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Opens a folder and reads its names in byte order. Returns 0 or errno.
int OpenSorted(const CEntryRef& folder, const struct stat& st, CFd* fd, CNameList* names)
{
    fd->Reset(OpenFolderAt(folder.nDirFd, folder.pszName));
    if (!fd->IsOpen())
        return errno;
    int error = 0;
    *names = ReadFolderNames(fd->Get(), static_cast<std::uint64_t>(st.st_size), &error);
    names->Sort();
    return error;
}

// Both trees walked in step: a stack of the folders on the way down in each, and the entries of each
// folder in name order, so that one pass over the two lists meets the entries missing from the copy, those
// extra in it and those in both.
class CTreeWalk
{
public:
    CTreeWalk(const std::function<void(const std::string&, std::uint64_t)>& progress, const std::string& originalRoot,
              const std::string& copyRoot, const CDriveTraits& copyDrive)
        : m_contents(progress), m_strOriginalRoot(originalRoot), m_copyDrive(copyDrive)
    {
        // A copy on a drive that cannot hold everything is compared as its records say its original was.
        if (!copyDrive.KeepsEverything())
            m_copyRecords = CEntryRecords::Load(copyRoot);
    }

    // Compares the two roots, and everything below them when they are folders.
    void Compare(const CEntryRef& original, const CEntryRef& copy, const std::string& path)
    {
        CompareEntry(original, copy, path);
        while (!m_original.IsEmpty() && !m_bLost)
            Step();
    }

    std::vector<CDifference> m_differences;

private:
    void Add(const char* what, const std::string& path, const std::string& detail)
    {
        m_differences.push_back({what, path, detail});
    }

    // Goes on with the next name of the deepest folder on either side.
    void Step()
    {
        CFolderStack::CLevel& original = m_original.Top();
        CFolderStack::CLevel& copy = m_copy.Top();
        const bool originalLeft = original.nNext < original.names.size();
        const bool copyLeft = copy.nNext < copy.names.size();
        if (!originalLeft && !copyLeft)
            return Leave();
        const int order = !copyLeft       ? -1
                          : !originalLeft ? 1
                                          : original.names[original.nNext].compare(copy.names[copy.nNext]);
        if (order < 0) {
            Add("missing", m_strFolder + std::string(original.names[original.nNext++]), "");
        } else if (order > 0) {
            Add("extra", m_strFolder + std::string(copy.names[copy.nNext++]), "");
        } else {
            const std::string name(original.names[original.nNext++]);
            ++copy.nNext;
            CompareEntry(CEntryRef::Named(original.folder.Get(), name), CEntryRef::Named(copy.folder.Get(), name),
                         m_strFolder + name);
        }
    }

    void CompareEntry(const CEntryRef& original, const CEntryRef& copy, const std::string& path)
    {
        struct stat a = {};
        struct stat b = {};
        if (::fstatat(original.nDirFd, original.pszName, &a, AT_SYMLINK_NOFOLLOW) != 0)
            return Add("unreadable", path, std::strerror(errno));
        if (::fstatat(copy.nDirFd, copy.pszName, &b, AT_SYMLINK_NOFOLLOW) != 0)
            return Add(errno == ENOENT ? "missing" : "unreadable", path, errno == ENOENT ? "" : std::strerror(errno));
        // A bind mount can make an entry of the copy the original's own: compared with itself, it would pass.
        if (IsSameEntry(a, b))
            return Add("same", path, "the copy is the original itself");
        const bool isStandIn = S_ISREG(b.st_mode);
        std::string linkTarget;
        const bool recorded = !m_copyRecords.empty() &&
                              m_copyRecords.Apply(RelativeToRoot(path), &b, &linkTarget, m_copyDrive.nTimeStepNs);
        const bool linkStandIn = isStandIn && S_ISLNK(b.st_mode);
        if (!CompareEntries(original, a, copy, b, path, m_differences, linkStandIn ? &linkTarget : nullptr,
                            recorded ? 1 : m_copyDrive.nTimeStepNs))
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
            CompareAttributes(original, copy, path, m_differences);
        }
    }

    // Where the original is the root, or a path below it: what the copy's records are keyed by.
    std::string RelativeToRoot(const std::string& path) const
    {
        if (path.size() <= m_strOriginalRoot.size())
            return {};
        return path.substr(m_strOriginalRoot.size() + (EndsWithSeparator(m_strOriginalRoot) ? 0 : 1));
    }

    // Attributes and hard links are compared only where the copy's drive can hold them.
    void CompareAttributes(const CEntryRef& original, const CEntryRef& copy, const std::string& path,
                           std::vector<CDifference>& differences) const
    {
        if (m_copyDrive.bKeepsXattrs)
            ::CompareAttributes(original, copy, path, differences);
    }

    void CompareFiles(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
                      const std::string& path)
    {
        // Through its records, a copy on a drive without hard links tells which names were one file.
        if (m_copyDrive.bKeepsHardLinks || !m_copyRecords.empty())
            m_hardLinks.Compare(a, b, path, m_differences);
        const CFd originalFile(OpenForReading(original));
        const CFd copyFile(originalFile.IsOpen() ? OpenForReading(copy) : -1);
        if (!originalFile.IsOpen() || !copyFile.IsOpen())
            return Add("unreadable", path, std::strerror(errno));
        CompareAttributes(CEntryRef::Open(originalFile.Get()), CEntryRef::Open(copyFile.Get()), path, m_differences);
        if (a.st_size == b.st_size)
            m_contents.Compare(originalFile.Get(), copyFile.Get(), path, m_differences);
    }

    void Enter(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
               const std::string& path)
    {
        // A folder already on the way down, on either side, would be walked round in a circle (a bind mount of
        // a folder above it) or compared with the other tree's own folder.
        if (m_original.Holds(a) || m_copy.Holds(a) || m_original.Holds(b) || m_copy.Holds(b))
            return Add("unreadable", path, "it leads back into a folder above it");
        CFd originalFolder;
        CFd copyFolder;
        CNameList originalNames;
        CNameList copyNames;
        if (const int error = OpenSorted(original, a, &originalFolder, &originalNames); error != 0)
            return Add("unreadable", path, std::strerror(error));
        if (const int error = OpenSorted(copy, b, &copyFolder, &copyNames); error != 0)
            return Add("unreadable", path, std::string("in the copy: ") + std::strerror(error));
        CompareAttributes(CEntryRef::Open(originalFolder.Get()), CEntryRef::Open(copyFolder.Get()), path,
                          m_differences);
        m_original.Push(std::move(originalFolder), a, std::move(originalNames));
        m_copy.Push(std::move(copyFolder), b, std::move(copyNames));
        m_folderLengths.push_back(m_strFolder.size());
        m_strFolder = WithTrailingSeparator(path);
    }

    void Leave()
    {
        const int originalError = m_original.Pop();
        const int copyError = m_copy.Pop();
        m_strFolder.resize(m_folderLengths.back());
        m_folderLengths.pop_back();
        if (originalError != 0 || copyError != 0) {
            // The folder above was moved or removed meanwhile: the rest of it cannot be found again.
            Add("unreadable", m_strFolder, std::strerror(originalError != 0 ? originalError : copyError));
            m_bLost = true;
        }
    }

    CFolderStack m_original;
    CFolderStack m_copy;
    std::string m_strFolder;                  // the folder walked, in the original, with a separator at its end
    std::vector<std::size_t> m_folderLengths; // the lengths of m_strFolder of the folders above
    CContentCompare m_contents;
    CHardLinkMatch m_hardLinks;
    bool m_bLost = false;
    std::string m_strOriginalRoot;
    CDriveTraits m_copyDrive;
    CEntryRecords m_copyRecords;
};

} // namespace

CTreeComparison CompareTrees(const std::string& original, const std::string& copy,
                             const std::function<void(const std::string& path, std::uint64_t bytes)>& progress)
{
    CTreeComparison result;
    const CRootEntry from = LookUpRoot(original);
    const CRootEntry to = LookUpRoot(copy);
    if (from.kind == ERootKind::Missing || from.kind == ERootKind::BrokenLink) {
        result.differences.push_back({"missing", original, "the original is not there"});
        return result;
    }
    if (to.kind == ERootKind::Missing || to.kind == ERootKind::BrokenLink) {
        result.differences.push_back({"missing", copy, "the copy is not there"});
        return result;
    }
    // Where each really is, links at the roots followed, as a run's refusal looks at it.
    result.overlap = FindOverlap(from.strPath, to.strPath);
    if (result.overlap != EOverlap::None)
        return result;
    const CFd fromDir(OpenFolder(ParentFolder(from.strPath)));
    const CFd toDir(OpenFolder(ParentFolder(to.strPath)));
    if (!fromDir.IsOpen() || !toDir.IsOpen()) {
        result.differences.push_back({"unreadable", original, std::strerror(errno)});
        return result;
    }
    const std::string fromName(LastPathComponent(from.strPath));
    const std::string toName(LastPathComponent(to.strPath));
    CTreeWalk walk(progress, original, to.strPath, DriveTraitsOf(toDir.Get()));
    walk.Compare(CEntryRef::Named(fromDir.Get(), fromName), CEntryRef::Named(toDir.Get(), toName), original);
    result.differences = std::move(walk.m_differences);
    return result;
}
