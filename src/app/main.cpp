#include <QApplication>
#include <QCommandLineParser>
#include <QTabBar>
#include <cstdio>
#include <iostream>

#include "app/CMainFrame.h"
#include "qtbase/CQtMessageBox.h"
#include "app/CZephyrcaskApp.h"
#include "app/CZephyrcaskView.h"
#include "app/PasswordQuestions.h"
#include "app/SessionEnd.h"
#include "platform/CClock.h"
#include "platform/CStderrMessageBox.h"
#include "ZephyrcaskProject.h"

int main(int argc, char** argv)
{
    OfferPasswordQuestions();
    QApplication::setApplicationName(QStringLiteral("Zephyrcask"));
    QApplication::setApplicationVersion(QString::fromLatin1(kZephyrcaskVersion));
    // The name of the .desktop entry, so that the desktop matches the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kZephyrcaskDesktopId));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zephyrcask backup profiles"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the window into a PNG file and exit without saving."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab shown in the screenshot (0 to 3)."),
                                 QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(screenshot);
    parser.addOption(tab);
    // --help and --version answer on the terminal before a display is opened, so they work without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (parser.parse(arguments) && (parser.isSet(help) || parser.isSet(version))) {
        const QCoreApplication terminalOnly(argc, argv);
        parser.process(terminalOnly);
    }

    QApplication application(argc, argv);
    parser.process(application);

    // A screenshot waits for nobody: what start-up would ask or report goes to stderr, with the box's
    // default for an answer, and nothing is written to the disk.
    const bool lookOnly = parser.isSet(screenshot);
    CQtMessageBox windowBoxes(nullptr);
    CStderrMessageBox streamBoxes(std::cerr, IDYES);
    CMessageBoxService& messageBoxes = lookOnly ? static_cast<CMessageBoxService&>(streamBoxes) : windowBoxes;
    CSystemClock clock;
    CZephyrcaskApp app(messageBoxes, clock, CSystemFolders::FromEnvironment());
    if (!app.InitInstance(lookOnly))
        return app.HandedToOpenWindow() ? 0 : 1;
    windowBoxes.SetFallbackOwner(app.MainFrame());

    if (lookOnly) {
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
