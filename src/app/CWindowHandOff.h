#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class QWidget;

// A second window started on a database folder that an open window holds hands over to that window: it
// asks over a local socket named after the folder, the open window comes to the front, and the second
// one ends quietly. The socket is the user's own, beside the folder's instance lock, never instead of it.
class CWindowHandOff final : public QObject
{
public:
    explicit CWindowHandOff(QWidget& window);
    ~CWindowHandOff() override;

    // Answers the windows started on this folder from now on, in place of any folder answered before.
    void Listen(const std::string& folder);
    void StopListening();

    // Asks the window that holds the folder to come to the front. False when none answered in time (it
    // is frozen, or the lock's holder is a command-line run).
    static bool AskToFront(const std::string& folder);

private:
    void Answer();

    QWidget& m_window;
    QLocalServer* m_pServer = nullptr;
};

// The socket of the window that holds the folder: in the user's runtime folder (or the temporary folder),
// named after the user and a hash of the folder's canonical path.
QString WindowSocketName(const std::string& folder);
