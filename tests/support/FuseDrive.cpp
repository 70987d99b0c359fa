#include "support/FuseDrive.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/RunProgram.h"

namespace {

// Big enough for any test's files, and sparse, so that making one costs next to nothing.
constexpr off_t kImageSize = off_t{256} << 20;
constexpr auto kMountTimeout = std::chrono::seconds(20);
constexpr auto kDriverEndTimeout = std::chrono::seconds(30);

// How a drive is made and mounted. The options are those udisks2 gives the kernel's driver of the same
// file system, where the FUSE driver takes them, beside uid, gid, nodev and nosuid it always gives.
struct CDriveRecipe
{
    const char* pszMkfs;
    std::vector<std::string> mkfsArgs; // before the image
    const char* pszDriver;
    std::vector<std::string> driverArgs; // before the options
    std::string strOptions;
    std::string strWriteOption; // fusefat only reads unless told "rw+"
};

const CDriveRecipe& RecipeOf(ETestDrive drive)
{
    // exfat-fuse stays in the foreground only with -d, which also logs every request; ntfs-3g stays with
    // no_detach.
    static const CDriveRecipe fat{"mkfs.vfat", {"-F", "32"}, "fusefat", {"-f"}, "", "rw+"};
    static const CDriveRecipe exfat{
        "mkfs.exfat", {}, "mount.exfat-fuse", {"-d"}, "iocharset=utf8,errors=remount-ro", ""};
    static const CDriveRecipe ntfs{"mkfs.ntfs", {"-F", "-Q"}, "ntfs-3g", {}, "no_detach,windows_names", ""};
    return drive == ETestDrive::Fat ? fat : drive == ETestDrive::Exfat ? exfat : ntfs;
}

// The program's path, also from the sbin folders where mkfs, losetup and mount helpers live and which a
// user's PATH may lack; empty when it is nowhere.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    }
    return {};
}

std::string FindFusermount()
{
    const std::string fuse3 = FindProgram("fusermount3");
    return fuse3.empty() ? FindProgram("fusermount") : fuse3;
}

// Starts program with no input and its output in logPath, without waiting for it.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& logPath)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool IsMountedOver(const std::string& mountPoint, const std::string& parent)
{
    struct stat top = {}, below = {};
    return ::stat(mountPoint.c_str(), &top) == 0 && ::stat(parent.c_str(), &below) == 0 && top.st_dev != below.st_dev;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Ends a driver that will not end by itself, and waits until it is gone.
void KillDriver(pid_t driver)
{
    int status = 0;
    ::kill(driver, SIGKILL);
    ::waitpid(driver, &status, 0);
}

} // namespace

const char* TestDriveName(ETestDrive drive)
{
    switch (drive) {
    case ETestDrive::LocalDisk:
        return "LocalDisk";
    case ETestDrive::Fat:
        return "Fat";
    case ETestDrive::Exfat:
        return "Exfat";
    case ETestDrive::Ntfs:
        return "Ntfs";
    }
    return "?";
}

CFuseDrive::CFuseDrive(ETestDrive drive, bool readOnly)
{
    if (drive == ETestDrive::LocalDisk)
        m_strPath = m_folder.Path();
    else
        Mount(drive, readOnly);
}

CFuseDrive::~CFuseDrive()
{
    if (m_driver < 0)
        return;
    // A file a test left open keeps the drive busy: then it is detached at once and goes when that closes.
    const std::string fusermount = FindFusermount();
    if (RunProgram(fusermount, {"-u", m_strMountPoint}).nExitCode != 0)
        RunProgram(fusermount, {"-u", "-z", m_strMountPoint});
    WaitForDriverEnd();
}

void CFuseDrive::Mount(ETestDrive drive, bool readOnly)
{
    struct stat device = {};
    if (::stat("/dev/fuse", &device) != 0) {
        m_strProblem = "no /dev/fuse: FUSE drives cannot be mounted here";
        return;
    }
    const CDriveRecipe& recipe = RecipeOf(drive);
    const std::string mkfs = FindProgram(recipe.pszMkfs);
    const std::string driver = FindProgram(recipe.pszDriver);
    const char* missing = mkfs.empty()               ? recipe.pszMkfs
                          : driver.empty()           ? recipe.pszDriver
                          : FindFusermount().empty() ? "fusermount3"
                                                     : nullptr;
    if (missing != nullptr) {
        m_strProblem = std::string(missing) + " not found (scripts/install-deps.sh test installs it)";
        return;
    }

    const std::string image = m_folder.Path("drive.img");
    const int imageFd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = imageFd >= 0 && ::ftruncate(imageFd, kImageSize) == 0;
    if (imageFd >= 0)
        ::close(imageFd);
    std::vector<std::string> mkfsArgs = recipe.mkfsArgs;
    mkfsArgs.push_back(image);
    const CProgramResult made = sized ? RunProgram(mkfs, mkfsArgs) : CProgramResult{};
    if (made.nExitCode != 0) {
        m_strProblem = std::string(recipe.pszMkfs) + " could not make the image: " + made.strErr;
        return;
    }

    // As root the driver gets a loop device, as it would get a stick's block device: exfat-fuse run by
    // root asks for a block device mount (fuseblk) and refuses an image file ("Block device required").
    std::string source = image;
    const std::string losetup = FindProgram("losetup");
    if (::geteuid() == 0 && !losetup.empty()) {
        const CProgramResult loop = RunProgram(losetup, {"--find", "--show", image});
        if (loop.nExitCode == 0)
            source = Trimmed(loop.strOut);
    }

    m_strMountPoint = m_folder.CreateDir("mount");
    std::string options = "nodev,nosuid,uid=" + std::to_string(::getuid()) + ",gid=" + std::to_string(::getgid());
    for (const std::string& option : {readOnly ? std::string("ro") : recipe.strWriteOption, recipe.strOptions}) {
        if (!option.empty())
            options += "," + option;
    }
    std::vector<std::string> driverArgs = recipe.driverArgs;
    driverArgs.insert(driverArgs.end(), {"-o", options, source, m_strMountPoint});
    const std::string log = m_folder.Path("driver.log");
    m_driver = Spawn(driver, driverArgs, log);

    const auto deadline = std::chrono::steady_clock::now() + kMountTimeout;
    int status = 0;
    while (m_driver > 0 && !IsMountedOver(m_strMountPoint, m_folder.Path())) {
        if (::waitpid(m_driver, &status, WNOHANG) == m_driver) {
            m_driver = -1;
        } else if (std::chrono::steady_clock::now() > deadline) {
            KillDriver(m_driver);
            m_driver = -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Detached now, the loop device goes by itself once the driver lets go of it, however the test ends.
    if (source != image)
        RunProgram(losetup, {"-d", source});
    if (m_driver < 0)
        m_strProblem = std::string(recipe.pszDriver) + " did not mount " + source + ": " + ReadWholeFile(log);
    else
        m_strPath = m_strMountPoint + "/";
}

void CFuseDrive::WaitForDriverEnd()
{
    // The driver ends once it has written the last of the drive and let the device go; one that hangs
    // (fusefat can, on a file it was asked to grow past FAT's limit) is killed.
    const auto deadline = std::chrono::steady_clock::now() + kDriverEndTimeout;
    int status = 0;
    while (::waitpid(m_driver, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            KillDriver(m_driver);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_driver = -1;
}
