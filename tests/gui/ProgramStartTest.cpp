#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/CTempDir.h"
#include "support/RunProgram.h"
#include "ZephyrcaskProject.h"

namespace {

// The real program, started as a person starts it from the desktop, in a home of the test's own.
class ProgramStartTest : public ::testing::Test
{
protected:
    // The runtime folder is private, as the session's is.
    void SetUp() override { ::chmod(m_home.CreateDir("run").c_str(), 0700); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(m_home.Path()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_home.Path("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_home.Path("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_home.Path("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    void Start(QProcess& program) const
    {
        program.setProcessEnvironment(Environment());
        program.start(QStringLiteral(ZC_GUI_PATH), {});
        ASSERT_TRUE(program.waitForStarted());
    }

    // An open window answers later ones on its folder through a socket in the runtime folder.
    bool IsAnswering() const
    {
        return !QDir(QString::fromStdString(m_home.Path("run")))
                    .entryList({QStringLiteral("zephyrcask-*")}, QDir::System)
                    .isEmpty();
    }

    CTempDir m_home;
};

TEST_F(ProgramStartTest, SecondWindowOnTheSameFolderHandsOverToTheOpenOneAndEndsQuietly)
{
    QProcess first;
    Start(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsAnswering(); }, 10000)) << first.readAllStandardError().data();

    QProcess second;
    Start(second);
    // It ends by itself, without a message box waiting for an answer; it ends with 0 only when the open
    // window said it came to the front.
    const bool ended = second.waitForFinished(10000);
    if (!ended)
        second.kill();
    ASSERT_TRUE(ended) << "the second window is waiting: " << second.readAllStandardError().data();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardError().contains("already working"));
    EXPECT_EQ(first.state(), QProcess::Running) << "the open window goes on";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(IsAnswering()) << "the socket goes with its window";
}

// --version and --help answer on a terminal with no display to open.
TEST_F(ProgramStartTest, VersionAndHelpNeedNoDisplay)
{
    const std::map<std::string, std::string> noDisplay = {
        {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    const CProgramResult version = RunProgram(ZC_GUI_PATH, {"--version"}, noDisplay);
    EXPECT_EQ(version.nExitCode, 0) << version.strErr;
    EXPECT_EQ(version.strOut, std::string("Zephyrcask ") + kZephyrcaskVersion + "\n");
    const CProgramResult help = RunProgram(ZC_GUI_PATH, {"--help"}, noDisplay);
    EXPECT_EQ(help.nExitCode, 0) << help.strErr;
    EXPECT_NE(help.strOut.find("--screenshot <FILE>"), std::string::npos) << help.strOut;
}

} // namespace
