#include "engine/CopyDrive.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/file.h>

#include "engine/LineFields.h"
#include "platform/CFd.h"
#include "platform/DriveIdentity.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/XdgFolders.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"

namespace {

constexpr const char* kDriveFileName = "drive";

std::string StateFilePath()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state/") + "zephyrcask/drives";
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The identity the state file holds for a copy, from its "identity \t path" lines.
std::string RecordedInState(const std::string& toPath)
{
    std::istringstream lines(ReadWhole(StateFilePath()));
    const std::string wanted = EscapeField(toPath);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && line.compare(tab + 1, std::string::npos, wanted) == 0)
            return line.substr(0, tab);
    }
    return {};
}

std::string RecordedBesideCopy(const std::string& toPath)
{
    std::string identity = ReadWhole(JoinPath(RecordsFolderOf(toPath), kDriveFileName));
    while (!identity.empty() && identity.back() == '\n')
        identity.pop_back();
    return identity;
}

void WriteWhole(const std::string& path, const std::string& text)
{
    try {
        CAtomicFile file(path);
        file.Write(text);
        file.Commit();
    } catch (const CDataFileError&) {
    }
}

} // namespace

std::string RecordsFolderOf(const std::string& toPath)
{
    return JoinPath(JoinPath(ParentFolder(toPath), ".zephyrcask"), std::string(LastPathComponent(toPath)));
}

CDriveCheck CheckCopyDrive(const std::string& toPath)
{
    CDriveCheck check;
    const CFd folder(OpenFolder(ParentFolder(toPath)));
    if (!folder.IsOpen()) {
        check.verdict = errno == ENOENT ? EDriveCheck::FolderMissing : EDriveCheck::First;
        return check;
    }
    check.strNow = DriveIdentityOf(folder.Get());
    // Either record will do: the one beside the copy travels with the drive, ours stays when it is gone.
    const std::string besideCopy = RecordedBesideCopy(toPath);
    const std::string recorded = besideCopy.empty() ? RecordedInState(toPath) : besideCopy;
    if (recorded.empty() || check.strNow.empty())
        check.verdict = EDriveCheck::First;
    else
        check.verdict = recorded == check.strNow ? EDriveCheck::Same : EDriveCheck::Other;
    return check;
}

void RecordCopyDrive(const std::string& toPath)
{
    const CFd folder(OpenFolder(ParentFolder(toPath)));
    const std::string identity = folder.IsOpen() ? DriveIdentityOf(folder.Get()) : std::string();
    if (identity.empty())
        return;
    const std::string records = RecordsFolderOf(toPath);
    if (CreateFolderPath(records, 0777) == 0 && RecordedBesideCopy(toPath) != identity)
        WriteWhole(JoinPath(records, kDriveFileName), identity + "\n");
    // Two runs at once (the timer's and the window's) each rewrite the whole file: the lock on its
    // folder keeps one from writing back a file read before the other's line was in it.
    const std::string stateFolder = ParentFolder(StateFilePath());
    if (CreateFolderPath(stateFolder, 0700) != 0)
        return;
    const CFd lock(OpenFolder(stateFolder));
    if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX) != 0)
        return;
    // Every line but this copy's, then this copy's anew; nothing is written when it says so already.
    const std::string wanted = EscapeField(toPath);
    std::istringstream lines(ReadWhole(StateFilePath()));
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        if (line.compare(tab + 1, std::string::npos, wanted) != 0)
            kept += line + "\n";
        else if (line.compare(0, tab, identity) == 0)
            return;
    }
    WriteWhole(StateFilePath(), kept + identity + "\t" + wanted + "\n");
}
