#include "store/Settings.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Paths.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/DataFileNames.h"

namespace {

std::string SettingsPath(const std::string& databaseFolder)
{
    return WithTrailingSeparator(databaseFolder) + kSettingsFileName;
}

// The file is small; anything larger is not ours.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

} // namespace

CSettings LoadSettings(const std::string& databaseFolder)
{
    const std::string path = SettingsPath(databaseFolder);
    const CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    CSettings settings;
    if (!fd.IsOpen()) {
        if (errno == ENOENT)
            return settings;
        throw CFileError::FromErrno(errno, path);
    }
    std::string text(kMaxSettingsBytes, '\0');
    const ssize_t length = ::read(fd.Get(), text.data(), text.size());
    if (length < 0)
        throw CFileError::FromErrno(errno, path);
    text.resize(static_cast<std::size_t>(length));
    std::istringstream lines(text);
    // A file of an older version says backup-to-trash: it is passed over, and versions are kept, the
    // default; the next save writes keep-versions in its place.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.compare(0, equals, kKeepVersionsKey) == 0)
            settings.bKeepVersions = line.substr(equals + 1) == "yes";
    }
    return settings;
}

bool BackupKeepsVersions(CZephyrcaskDoc& doc)
{
    try {
        return LoadSettings(doc.m_strDatabaseFolder).bKeepVersions;
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return true;
    }
}

void SaveSettings(const std::string& databaseFolder, const CSettings& settings)
{
    CAtomicFile file(SettingsPath(databaseFolder));
    file.Write(std::string("# Zephyrcask settings\n") + kKeepVersionsKey + "=" + (settings.bKeepVersions ? "yes" : "no") +
               "\n");
    file.Commit();
}
