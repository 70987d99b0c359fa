#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/SftpConnection.h"

// The SFTP sessions one machine's calls spread their requests over. OpenSSH's server answers one session's
// requests one after another, flushes included, so a run that writes many files waits on each flush in
// turn; a few sessions let the server write and flush several files at once. The first session is the
// connection proper (ssh's ControlMaster); the others are opened once many files are written, in the
// background, and ride on its SSH connection (no second login, no password asked again). Each thread
// keeps to one session, so its own requests stay in order; an open file's requests go to the session
// that opened it.
class CSftpSessions
{
public:
    // Connects the first session; Error() says whether that worked.
    explicit CSftpSessions(const CSshTarget& target);
    ~CSftpSessions();
    CSftpSessions(const CSftpSessions&) = delete;
    CSftpSessions& operator=(const CSftpSessions&) = delete;

    int Error() const { return m_first->Error(); }
    const std::string& Problem() const { return m_first->Problem(); }
    CSftpConnection& First() const { return *m_first; }
    // The session for the calling thread's requests: the first until others are open.
    CSftpConnection& ForThisThread() const;
    // A file is opened for writing: the other sessions are opened in the background once enough are for
    // their start to pay (a run that only saves its records has none).
    void NoteFileWritten();

private:
    static constexpr std::size_t kOthers = 5; // OpenSSH's server allows ten sessions on one connection
    static constexpr std::size_t kFilesBeforeWidening = 64;

    void OpenOthers();

    CSshTarget m_target;
    std::string m_strControlFolder; // private to us: the socket the other sessions reach the first by
    std::unique_ptr<CSftpConnection> m_first;
    std::array<std::unique_ptr<CSftpConnection>, kOthers> m_others;
    std::atomic<std::size_t> m_nOthersOpen{0}; // m_others below it are open and never change again
    std::atomic<std::size_t> m_nFilesWritten{0};
    std::atomic<bool> m_bClosing{false};
    std::thread m_opener;
};
