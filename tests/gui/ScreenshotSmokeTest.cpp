#include <gtest/gtest.h>

#include "support/CTempDir.h"
#include "support/RunProgram.h"

// The real program, started offscreen on a first run, renders itself and quits by itself.
TEST(ScreenshotSmoke, ProgramRendersEachTabAndSavesNoDataFile)
{
    CTempDir home;
    for (const char* tab : {"0", "3"}) {
        const std::string picture = home.Path(std::string("tab") + tab + ".png");
        const CProgramResult result = RunProgram(ZC_GUI_PATH, {"--screenshot", picture, "--tab", tab},
                                                 {{"XDG_CONFIG_HOME", home.Path("config")},
                                                  {"XDG_DATA_HOME", home.Path("data")},
                                                  {"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_EQ(result.nExitCode, 0) << result.strErr;
        EXPECT_EQ(ReadWholeFile(picture).substr(1, 3), "PNG");
    }
    // A first run's set-up aside, nothing was written: no catalogue, since the window never closed.
    EXPECT_EQ(ListFolder(home.Path("data/zephyrcask")), "ZCLog.dat");
}
