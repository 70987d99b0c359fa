#include "app/CWindowHandOff.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace {

const QByteArray kAsk = QByteArrayLiteral("to-front\n");
const QByteArray kDone = QByteArrayLiteral("in-front\n");
// Long enough for a window busy with a copy (its event loop turns between files), short enough that a
// frozen one is soon reported.
constexpr int kAnswerWithinMs = 3000;

void BringToFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // A dialog of the window that is waiting for an answer goes in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace

QString WindowSocketName(const std::string& folder)
{
    const QString path = QString::fromStdString(folder);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? path : canonical).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return base + QStringLiteral("/zephyrcask-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

CWindowHandOff::CWindowHandOff(QWidget& window) : m_window(window) {}

CWindowHandOff::~CWindowHandOff()
{
    StopListening();
}

void CWindowHandOff::Listen(const std::string& folder)
{
    const QString name = WindowSocketName(folder);
    if (m_pServer != nullptr && m_pServer->fullServerName() == name)
        return;
    StopListening();
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // This window holds the folder's lock, so a socket left there is one a killed window left behind.
    QLocalServer::removeServer(name);
    if (!m_pServer->listen(name)) {
        // Windows started later on this folder then say it is in use, as they did before hand-offs.
        StopListening();
        return;
    }
    connect(m_pServer, &QLocalServer::newConnection, this, &CWindowHandOff::Answer);
}

void CWindowHandOff::StopListening()
{
    if (m_pServer == nullptr)
        return;
    m_pServer->close(); // removes the socket file
    delete m_pServer;
    m_pServer = nullptr;
}

void CWindowHandOff::Answer()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kAsk) {
                BringToFront(m_window);
                socket->write(kDone);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool CWindowHandOff::AskToFront(const std::string& folder)
{
    QLocalSocket socket;
    socket.connectToServer(WindowSocketName(folder));
    if (!socket.waitForConnected(kAnswerWithinMs))
        return false;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(kAnswerWithinMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWithinMs))
            return false;
    }
    return socket.readLine() == kDone;
}
