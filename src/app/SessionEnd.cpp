/*
 * Turns termination signals and the session manager's save request into the main window's close
 * sequence. A socket pair carries one byte from the signal handler to a socket notifier on the
 * event loop, and that notifier's slot closes the window, so the handler itself only writes. The
 * commit request runs the close sequence directly, without closing the window.
 */
#include "app/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/CMainFrame.h"

namespace {

// Both ends stay -1 when socketpair fails, and then no signal handler is installed.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    // Only async-signal-safe work here: wake the event loop, which closes the window.
    const char byte = 1;
    // Writes to one end while the notifier watches the other; the write's result is ignored.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

void CloseOnSessionEnd(CMainFrame& mainFrame)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        // Parented to the window, the notifier is deleted along with it.
        auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &mainFrame);
        QObject::connect(notifier, &QSocketNotifier::activated, &mainFrame, [&mainFrame] {
            char byte = 0;
            // Reading the byte empties the socket, so the notifier does not fire again for the
            // same signal.
            [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
            // close() goes through the window's closeEvent.
            mainFrame.close();
        });
        struct sigaction action
        {
        };
        action.sa_handler = OnTerminationSignal;
        ::sigemptyset(&action.sa_mask);
        // With SA_RESTART, system calls that the signal interrupts resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        // Handlers are set only once the pair exists, so a signal never writes to -1.
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }
    // The session manager asks before logging off: save everything then.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &mainFrame,
                     [&mainFrame](QSessionManager&) { mainFrame.RunCloseSequence(); });
}
