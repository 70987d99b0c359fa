#include "platform/DriveTraits.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/CFd.h"
#include "platform/MountTable.h"

namespace {

// statfs's f_type of the file systems told apart here, spelled out since <linux/magic.h> lacks some
// (NTFS, ZFS, bcachefs) and older headers lack exFAT.
constexpr std::uint32_t kMsdosMagic = 0x4d44; // vfat and msdos
constexpr std::uint32_t kExfatMagic = 0x2011BAB0;
constexpr std::uint32_t kNtfsMagic = 0x5346544e;  // the kernel's old ntfs driver
constexpr std::uint32_t kNtfs3Magic = 0x7366746e; // ntfs3, also when mounted as "ntfs"
// Linux's own file systems, which hold whatever a name, mode or link can be: not worth a probe. An
// overlay's upper layer, where it writes, must be one of them.
constexpr std::uint32_t kPosixMagics[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683E, // btrfs
    0x01021994, // tmpfs
    0x858458F6, // ramfs
    0xF2F52010, // f2fs
    0x2FC12FC1, // zfs
    0xCA451A4E, // bcachefs
    0x3153464A, // jfs
    0x52654973, // reiserfs
    0x3434,     // nilfs2
    0x794C7630, // overlay
};

constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::uint64_t kFatLargestFile = 0xFFFFFFFF; // the size field is 32 bits wide

// The mount folderFd lies on, from /proc/self/mountinfo; none when the kernel does not tell. FUSE drivers
// keep their options to themselves: for them the mount's options say nothing the probe needs.
CMount MountOfFolder(int folderFd)
{
    std::uint64_t id = 0;
    if (MountIdAt(folderFd, "", AT_EMPTY_PATH, &id) != 0)
        return {};
    return MountOf(id).value_or(CMount{});
}

bool HasOption(const std::string& options, const std::string& name)
{
    std::istringstream list(options);
    std::string option;
    while (std::getline(list, option, ','))
        if (option == name)
            return true;
    return false;
}

// What the on-disk formats of Windows hold whatever driver writes them: names of up to 255 UTF-16 units,
// and on FAT files below 4 GiB.
void SetFormatLimits(CDriveTraits* traits)
{
    traits->nLongestName = 255;
    traits->bNameLengthInUtf16 = true;
    if (traits->kind == EDriveKind::Fat)
        traits->nLargestFile = kFatLargestFile;
}

// FAT and exFAT through the kernel's vfat and exfat drivers: names folded and checked, and no room on the
// drive for modes, owners, links, special files or extended attributes.
CDriveTraits KernelFatTraits(EDriveKind kind, const std::string& options)
{
    CDriveTraits traits;
    traits.kind = kind;
    SetFormatLimits(&traits);
    traits.bFoldsCase = true;
    traits.bRefusesWindowsCharacters = true;
    // vfat drops a name's trailing dots and refuses a trailing space; exfat drops the dots unless told not to.
    traits.bRefusesTrailingDotOrSpace = kind == EDriveKind::Fat || !HasOption(options, "keep_last_dots");
    traits.nTimeStepNs = kind == EDriveKind::Fat ? 2 * kSecondNs : 10'000'000;
    traits.bKeepsModes = traits.bKeepsOwners = false;
    traits.bKeepsSymlinks = traits.bKeepsHardLinks = traits.bKeepsSpecialFiles = traits.bKeepsXattrs = false;
    return traits;
}

// NTFS through the kernel's ntfs3: links, special files and extended attributes as on Linux, modes and
// owners in attributes of their own as WSL keeps them (all 0777 and root's under noacsrules), names
// folded under nocase and as Windows takes them under windows_names.
CDriveTraits KernelNtfsTraits(const std::string& options)
{
    CDriveTraits traits;
    traits.kind = EDriveKind::Ntfs;
    SetFormatLimits(&traits);
    traits.bFoldsCase = HasOption(options, "nocase");
    const bool windowsNames = HasOption(options, "windows_names");
    traits.bRefusesWindowsCharacters = traits.bRefusesTrailingDotOrSpace = traits.bRefusesReservedNames = windowsNames;
    traits.nTimeStepNs = 100;
    traits.bKeepsModes = traits.bKeepsOwners = !HasOption(options, "noacsrules");
    return traits;
}

// A folder of the probe's own beside what the folder holds, removed with everything in it whatever the
// probe's calls did: a FUSE driver may answer a mknod with EIO and still leave a plain file behind.
class CProbeFolder
{
public:
    explicit CProbeFolder(int parentFd) : m_parentFd(parentFd)
    {
        m_strName = ".zc-tmp-probe-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()());
        if (::mkdirat(parentFd, m_strName.c_str(), 0700) == 0)
            m_fd.Reset(::openat(parentFd, m_strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    ~CProbeFolder()
    {
        if (m_fd.IsOpen()) {
            for (const std::string& name : Names())
                ::unlinkat(m_fd.Get(), name.c_str(), 0);
            m_fd.Reset();
        }
        ::unlinkat(m_parentFd, m_strName.c_str(), AT_REMOVEDIR);
    }
    CProbeFolder(const CProbeFolder&) = delete;
    CProbeFolder& operator=(const CProbeFolder&) = delete;

    // -1 when the folder could not be made.
    int Fd() const { return m_fd.Get(); }

    // The names in it as the drive stores them.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DIR* dir = ::fdopendir(::dup(m_fd.Get()));
        if (dir == nullptr)
            return names;
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }

private:
    int m_parentFd;
    std::string m_strName;
    CFd m_fd;
};

// The finest of the steps times are commonly kept in that explains what came back of a time set between
// steps: a whole number of steps, less than one step away. A drive that kept nothing like it (no times at
// all) is given FAT's two seconds, the coarsest there is.
std::int64_t TimeStepOf(std::int64_t setNs, std::int64_t keptNs)
{
    constexpr std::int64_t kSteps[] = {1,         10,         100,         1'000,     10'000,       100'000,
                                       1'000'000, 10'000'000, 100'000'000, kSecondNs, 2 * kSecondNs};
    for (const std::int64_t step : kSteps) {
        if (keptNs % step == 0 && std::llabs(setNs - keptNs) < step)
            return step;
    }
    return 2 * kSecondNs;
}

// Which drive a probe found, by what only it does: NTFS alone keeps times in 100 ns steps; FAT and exFAT
// fold case and keep no links, FAT's times in 2 s steps.
EDriveKind KindFound(const CDriveTraits& traits)
{
    if (traits.KeepsEverything())
        return EDriveKind::Posix;
    if (traits.nTimeStepNs == 100)
        return EDriveKind::Ntfs;
    if (traits.bFoldsCase && !traits.bKeepsHardLinks)
        return traits.nTimeStepNs >= 2 * kSecondNs ? EDriveKind::Fat : EDriveKind::Exfat;
    return EDriveKind::Other;
}

bool CreateFileAt(int dirFd, const char* name)
{
    CFd fd(::openat(dirFd, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    return fd.IsOpen();
}

// Which of Windows' rules on names the drive keeps: a name is refused when the drive says no, or altered
// when it stores it otherwise.
void ProbeNameRules(const CProbeFolder& folder, CDriveTraits* traits)
{
    const char* const names[] = {"a:b", "a.", "a ", "aux"};
    bool refused[std::size(names)] = {};
    for (std::size_t i = 0; i < std::size(names); ++i)
        refused[i] = !CreateFileAt(folder.Fd(), names[i]);
    const std::vector<std::string> stored = folder.Names();
    for (std::size_t i = 0; i < std::size(names); ++i)
        refused[i] = refused[i] || std::find(stored.begin(), stored.end(), names[i]) == stored.end();
    traits->bRefusesWindowsCharacters = refused[0];
    traits->bRefusesTrailingDotOrSpace = refused[1] || refused[2];
    traits->bRefusesReservedNames = refused[3];
}

// The longest name: a Windows format's own limits, else what the file system says of itself.
void SetNameLimits(int folderFd, CDriveTraits* traits)
{
    if (traits->kind != EDriveKind::Posix && traits->kind != EDriveKind::Other) {
        SetFormatLimits(traits);
        return;
    }
    struct statfs fs = {};
    if (::fstatfs(folderFd, &fs) == 0 && fs.f_namelen > 0)
        traits->nLongestName = static_cast<std::size_t>(fs.f_namelen);
}

// Each call asks the drive itself, and what it did is read back rather than taken from the answer: FUSE
// drivers answer chmod and chown with success and keep nothing. The attributes are read back fresh from
// the driver (AT_STATX_FORCE_SYNC), not from what the kernel cached of its answers.
CDriveTraits Probe(int folderFd)
{
    CProbeFolder folder(folderFd);
    const int dirFd = folder.Fd();
    CFd file(dirFd < 0 ? -1 : ::openat(dirFd, "f", O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    struct stat created = {};
    if (!file.IsOpen() || ::fstat(file.Get(), &created) != 0)
        return {}; // cannot be written: a run there fails on its own writes anyway

    CDriveTraits traits;
    struct stat other = {};
    traits.bFoldsCase = ::fstatat(dirFd, "F", &other, AT_SYMLINK_NOFOLLOW) == 0;

    // A mode and an owner it does not have already, so that a drive showing a fixed one is not mistaken.
    const mode_t wantedMode = (created.st_mode & 07777) == 0640 ? 0604 : 0640;
    const bool modeTaken = ::fchmod(file.Get(), wantedMode) == 0;
    const bool asRoot = ::geteuid() == 0;
    const uid_t wantedUid = created.st_uid + 1;
    const bool ownerTaken = asRoot && ::fchown(file.Get(), wantedUid, static_cast<gid_t>(-1)) == 0;
    // Odd seconds and nanoseconds, so that the steps of 2 s and of 1 s, 10 ms and 100 ns each show.
    const timespec setTime = {1'000'000'001, 123'456'789};
    const timespec times[2] = {setTime, setTime};
    const bool timeTaken = ::futimens(file.Get(), times) == 0;
    char value = 0;
    traits.bKeepsXattrs = ::fsetxattr(file.Get(), "user.zc-probe", "1", 1, 0) == 0 &&
                          ::fgetxattr(file.Get(), "user.zc-probe", &value, 1) == 1 && value == '1';
    file.Reset();

    struct stat seen = {};
    traits.bKeepsSymlinks = ::symlinkat("f", dirFd, "l") == 0 &&
                            ::fstatat(dirFd, "l", &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(seen.st_mode);
    const bool linked = ::linkat(dirFd, "f", dirFd, "h", 0) == 0;
    traits.bKeepsSpecialFiles = ::mknodat(dirFd, "p", S_IFIFO | 0600, 0) == 0 &&
                                ::fstatat(dirFd, "p", &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISFIFO(seen.st_mode);

    struct statx kept = {};
    if (::statx(dirFd, "f", AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_MODE | STATX_UID | STATX_MTIME | STATX_NLINK, &kept) == 0) {
        traits.bKeepsModes = modeTaken && (kept.stx_mode & 07777) == wantedMode;
        // Only root may give a file away; others are never asked to keep an owner but their own.
        traits.bKeepsOwners = asRoot ? ownerTaken && kept.stx_uid == wantedUid : traits.bKeepsModes;
        traits.bKeepsHardLinks = linked && kept.stx_nlink == 2;
        const std::int64_t setNs = setTime.tv_sec * kSecondNs + setTime.tv_nsec;
        const std::int64_t keptNs = kept.stx_mtime.tv_sec * kSecondNs + kept.stx_mtime.tv_nsec;
        traits.nTimeStepNs = timeTaken ? TimeStepOf(setNs, keptNs) : 2 * kSecondNs;
    }

    ProbeNameRules(folder, &traits);
    traits.kind = KindFound(traits);
    SetNameLimits(folderFd, &traits);
    return traits;
}

} // namespace

CDriveTraits ProbeDriveTraits(int folderFd)
{
    CDriveTraits traits = Probe(folderFd);
    traits.strFileSystem = MountOfFolder(folderFd).strFileSystem;
    return traits;
}

CDriveTraits DriveTraitsOf(int folderFd)
{
    const CMount mount = MountOfFolder(folderFd);
    struct statfs fs = {};
    CDriveTraits traits;
    if (::fstatfs(folderFd, &fs) == 0) {
        const auto magic = static_cast<std::uint32_t>(fs.f_type);
        if (magic == kMsdosMagic)
            traits = KernelFatTraits(EDriveKind::Fat, mount.strOptions);
        else if (magic == kExfatMagic)
            traits = KernelFatTraits(EDriveKind::Exfat, mount.strOptions);
        else if (magic == kNtfsMagic || magic == kNtfs3Magic)
            traits = KernelNtfsTraits(mount.strOptions);
        else if (std::find(std::begin(kPosixMagics), std::end(kPosixMagics), magic) == std::end(kPosixMagics))
            traits = Probe(folderFd); // FUSE, network and unknown drives: only trying tells
    }
    traits.strFileSystem = mount.strFileSystem;
    return traits;
}

CDriveTraits DriveTraitsOf(int folderFd, const CSystemCalls& calls)
{
    const std::optional<CDriveTraits> known = calls.KnownDriveTraits();
    return known ? *known : DriveTraitsOf(folderFd);
}
