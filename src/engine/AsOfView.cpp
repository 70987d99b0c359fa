#include "engine/AsOfView.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

#include "engine/CMirrorRun.h"
#include "platform/EntryBelow.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Whether error only says that an entry, or a folder on its way, is not there as a folder: a link or a
// file where a folder was is not gone into.
bool IsNotThere(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// Adds the names in the folder at relative below baseFd; 0 or errno (none when it is no folder there).
int AddNamesBelow(int baseFd, const std::string& relative, std::set<std::string>* names)
{
    const CFd folder(OpenFolderBelow(baseFd, relative));
    if (!folder.IsOpen())
        return IsNotThere(errno) ? 0 : errno;
    int error = 0;
    for (std::string& name : ListFolderNames(folder.Get(), &error))
        names->insert(std::move(name));
    return error;
}

CAsOfEntry::EKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return CAsOfEntry::EKind::File;
    if (S_ISDIR(mode))
        return CAsOfEntry::EKind::Folder;
    return S_ISLNK(mode) ? CAsOfEntry::EKind::Link : CAsOfEntry::EKind::Other;
}

// Whether recorded is one of paths or lies below one of them.
bool IsAtOrBelowAny(const std::vector<std::string>& paths, const std::string& recorded)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&recorded](const std::string& path) { return IsAtOrBelow(recorded, path); });
}

// Whether a run put recorded, or a folder above it, among its versions (keptFd), and it is there: a run
// stopped between writing an entry down and moving it left it in its place.
bool IsSetAsideThere(const std::vector<std::string>& setAside, int keptFd, const std::string& recorded)
{
    return keptFd >= 0 && std::any_of(setAside.begin(), setAside.end(), [&](const std::string& path) {
               return IsAtOrBelow(recorded, path) && CEntryBelow(keptFd, path).IsThere();
           });
}

} // namespace

CAsOfView::CAsOfView(const std::string& copyPath, const std::string& stamp)
    : m_strCopyName(LastPathComponent(copyPath)), m_copyParent(OpenFolder(ParentFolder(copyPath))),
      m_leftovers(kMirrorTempPrefix)
{
    if (!m_copyParent.IsOpen()) {
        m_nError = errno;
        return;
    }
    std::vector<CVersionRunInfo> runs;
    m_nError = ListVersionRuns(SystemCalls(), copyPath, &runs);
    const CFd versions(OpenFolder(VersionsFolderOf(copyPath)));
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp; ++run) {
        m_kept.emplace_back(versions.IsOpen() ? OpenFolderAt(versions.Get(), run->strStamp) : -1);
        m_later.push_back(std::move(*run));
    }
}

std::string CAsOfView::Recorded(const std::string& below) const
{
    return below.empty() ? m_strCopyName : JoinPath(m_strCopyName, below);
}

// Each later backup undone in turn, newest first, as a rebuild undoes them: what one created was not
// there before it, what one set aside is as its versions hold it, and the mode and times it changed are
// given back; the oldest of them that touched the entry has the last word.
CAsOfView::CSource CAsOfView::SourceOf(const std::string& recorded) const
{
    CSource source{m_copyParent.Get(), nullptr};
    for (std::size_t run = 0; run < m_later.size(); ++run) {
        const CVersionRecord::CContent& record = m_later[run].record;
        if (IsAtOrBelowAny(record.created, recorded))
            source = {-1, nullptr};
        if (IsSetAsideThere(record.setAside, m_kept[run].Get(), recorded))
            source = {m_kept[run].Get(), nullptr};
        for (const CVersionRecord::CAttributes& attributes : record.attributes) {
            if (attributes.strPath == recorded)
                source.pAttributes = &attributes;
        }
    }
    return source;
}

std::optional<CAsOfEntry> CAsOfView::EntryAt(const std::string& below) const
{
    const std::string recorded = Recorded(below);
    const CSource source = SourceOf(recorded);
    struct stat st = {};
    if (m_nError != 0 || source.nFolderFd < 0 || CEntryBelow(source.nFolderFd, recorded).Stat(&st) != 0)
        return std::nullopt;
    if (source.pAttributes != nullptr && (source.pAttributes->nMode & S_IFMT) == (st.st_mode & S_IFMT))
        st.st_mtim = source.pAttributes->mtime;
    return CAsOfEntry{std::string(LastPathComponent(recorded)), KindOf(st.st_mode),
                      static_cast<std::uint64_t>(st.st_size), st.st_mtim};
}

int CAsOfView::List(const std::string& below, std::vector<CAsOfEntry>* entries) const
{
    entries->clear();
    if (m_nError != 0)
        return m_nError;
    // The names then are among those in the copy now and those each later backup set aside.
    const std::string recorded = Recorded(below);
    std::set<std::string> names;
    int error = AddNamesBelow(m_copyParent.Get(), recorded, &names);
    std::erase_if(names, [this](const std::string& name) { return m_leftovers.IsLeftover(name); });
    for (const CFd& kept : m_kept) {
        if (const int keptError = kept.IsOpen() ? AddNamesBelow(kept.Get(), recorded, &names) : 0; error == 0)
            error = keptError;
    }
    for (const std::string& name : names) {
        if (std::optional<CAsOfEntry> entry = EntryAt(JoinPath(below, name)))
            entries->push_back(std::move(*entry));
    }
    return error;
}
