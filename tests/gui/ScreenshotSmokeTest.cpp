#include <QImage>
#include <gtest/gtest.h>

#include "support/CTempDir.h"
#include "support/RunProgram.h"

// The real program, started offscreen, renders itself and quits by itself, waiting for nobody and
// writing nothing but the picture: the window's layout size at twice the scale too, in twice the pixels.
TEST(ScreenshotSmoke, ProgramRendersEachTabWaitsForNobodyAndWritesNothing)
{
    const struct
    {
        const char* name;
        const char* damage; // a folder made where a file is expected, or nothing
        const char* stderrHolds;
    } cases[] = {
        {"a first run", nullptr, ""},
        {"a path file that cannot be read", "config/zephyrcask/ZCPath.dat",
         "Zephyrcask: Cannot open PATH file !! ERROR 9564-0020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir home;
        CTempDir pictures;
        if (c.damage != nullptr)
            home.CreateDir(c.damage);
        const std::string before = ListFolder(home.Path("config/zephyrcask"));
        for (const int scale : {1, 2}) {
            for (const char* tab : {"0", "3"}) {
                const std::string picture =
                    pictures.Path(std::string("tab") + tab + "-" + std::to_string(scale) + ".png");
                const CProgramResult result = RunProgram(ZC_GUI_PATH, {"--screenshot", picture, "--tab", tab},
                                                         {{"XDG_CONFIG_HOME", home.Path("config")},
                                                          {"XDG_DATA_HOME", home.Path("data")},
                                                          {"QT_QPA_PLATFORM", "offscreen"},
                                                          {"QT_SCALE_FACTOR", std::to_string(scale)}});
                EXPECT_EQ(result.nExitCode, 0) << result.strErr;
                EXPECT_EQ(ReadWholeFile(picture).substr(1, 3), "PNG");
                EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QSize(426, 451) * scale);
                EXPECT_NE(result.strErr.find(c.stderrHolds), std::string::npos) << result.strErr;
            }
        }
        EXPECT_FALSE(FileExists(home.Path("data"))) << "no database folder, path file or log was made";
        EXPECT_EQ(ListFolder(home.Path("config/zephyrcask")), before);
    }
}
