#include <cerrno>
#include <gtest/gtest.h>

#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "support/CFaultyCalls.h"
#include "support/CTempDir.h"

// Each call a save makes can fail; whichever does, the save reports it for the file it replaces, the old
// file stays byte for byte, and no temporary file is left.
TEST(AtomicFile, AFailingWriteFsyncCloseOrRenameLeavesTheOldFileWhole)
{
    const struct
    {
        const char* name;
        ESystemCall call;
        int error;
    } cases[] = {
        {"write on a full disk", ESystemCall::Write, ENOSPC},
        {"fsync on a failing device", ESystemCall::Fsync, EIO},
        {"close reporting a late write error", ESystemCall::Close, EIO},
        {"rename", ESystemCall::Rename, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.CreateFile("ZCLog.dat", "the old log");
        CFaultyCalls calls;
        const int fault = calls.FailOne(c.call, c.error);
        try {
            CAtomicFile file(path, calls);
            file.Write("the new log, never seen");
            file.Commit();
            ADD_FAILURE() << "the save reported success";
        } catch (const CFileError& error) {
            EXPECT_STREQ(error.what(), CFileError::FromErrno(c.error, path).what());
        }
        EXPECT_EQ(calls.Failed(fault), 1);
        EXPECT_EQ(ReadWholeFile(path), "the old log");
        EXPECT_EQ(ListFolder(dir.Path()), "ZCLog.dat");
    }
}
