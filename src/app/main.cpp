#include <QApplication>
#include <QCommandLineParser>
#include <QTabBar>
#include <cstdio>

#include "app/CMainFrame.h"
#include "app/CQtMessageBox.h"
#include "app/CZephyrcaskApp.h"
#include "app/CZephyrcaskView.h"
#include "app/SessionEnd.h"
#include "platform/CClock.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zephyrcask"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zephyrcask backup profiles"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the window into a PNG file and exit without saving."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab shown in the screenshot (0 to 3)."),
                                 QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(screenshot);
    parser.addOption(tab);
    parser.process(application);

    CQtMessageBox messageBoxes(nullptr);
    CSystemClock clock;
    CZephyrcaskApp app(messageBoxes, clock, CSystemFolders::FromEnvironment());
    if (!app.InitInstance())
        return 1;
    messageBoxes.SetFallbackOwner(app.MainFrame());

    if (parser.isSet(screenshot)) {
        // Shown as the user would see it, then left without the close sequence: nothing is saved.
        app.View()->TabBar()->setCurrentIndex(parser.value(tab).toInt());
        QApplication::processEvents();
        const bool saved = app.MainFrame()->grab().save(parser.value(screenshot), "PNG");
        if (!saved)
            std::fprintf(stderr, "zephyrcask: cannot write %s\n", qPrintable(parser.value(screenshot)));
        return saved ? 0 : 1;
    }
    CloseOnSessionEnd(*app.MainFrame());
    return QApplication::exec();
}
