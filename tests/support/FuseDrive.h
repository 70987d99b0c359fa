#pragma once

#include <string>
#include <sys/types.h>

#include "support/CTempDir.h"

// The drives a test can write a copy to: the disk the tests run from, for reference, and the file
// systems USB sticks come formatted with, each a small image mounted through FUSE as a desktop's
// automounter (udisks2) mounts a stick for its user.
enum class ETestDrive
{
    LocalDisk, // a plain temporary folder: ext4 here, and xfs, btrfs or tmpfs elsewhere all hold the same
    Fat,       // FAT32 through fusefat
    Exfat,     // exFAT through exfat-fuse
    Ntfs       // NTFS through ntfs-3g, with windows_names as udisks2 mounts it
};

// "LocalDisk", "Fat", ...: for the names of tests.
const char* TestDriveName(ETestDrive drive);

// One such drive, empty, gone with everything on it when the object goes.
class CFuseDrive
{
public:
    explicit CFuseDrive(ETestDrive drive, bool readOnly = false);
    // Unmounts, and waits for the FUSE driver to end, so that nothing of the drive is left running.
    ~CFuseDrive();
    CFuseDrive(const CFuseDrive&) = delete;
    CFuseDrive& operator=(const CFuseDrive&) = delete;

    // Why the drive could not be made (no /dev/fuse, a program missing, the mount refused), for the test
    // to skip with: GTEST_SKIP() << drive.Problem(). Empty when the drive is ready.
    const std::string& Problem() const { return m_strProblem; }
    // The drive's top folder, with a trailing separator.
    const std::string& Path() const { return m_strPath; }

private:
    void Mount(ETestDrive drive, bool readOnly);
    void WaitForDriverEnd();

    CTempDir m_folder; // holds the image and the mount point
    std::string m_strMountPoint;
    std::string m_strPath;
    std::string m_strProblem;
    pid_t m_driver = -1; // run in the foreground, so that its end can be waited for
};
