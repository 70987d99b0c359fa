#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/SftpPacket.h"
#include "platform/SshProcess.h"
#include "platform/ThreadSafety.h"

// The answer to one request: a packet of the type asked for, or why there is none.
struct CSftpReply
{
    std::uint8_t nType = 0;
    std::string strBody; // the fields after the request id
    // errno for a status other than OK or EOF (the server's text in strMessage), and ENOTCONN for every
    // request the lost connection left without an answer (ssh's last words in strMessage).
    int nError = 0;
    bool bEof = false; // a status of end of file: a read past the end, a listing done
    std::string strMessage;

    // 0 when the reply is a packet of type (a status: one of success), else its errno (EBADMSG for a packet
    // of another type, EIO for an end of file not expected).
    int ErrorUnless(std::uint8_t type) const;
};

// One SFTP session with another machine through OpenSSH's client (SshProcess.h). Any number of threads
// send requests at once; one thread of its own reads the replies and hands each to the request of its id,
// so many requests are in flight together. A lost connection (ssh gone, the pipe broken) wakes every
// waiting request with ENOTCONN, and every later one gets it at once: no caller ever hangs on it.
class CSftpConnection
{
public:
    // Starts ssh (with sshOptions before the target) and agrees on the protocol; Error() says whether that
    // worked.
    explicit CSftpConnection(const CSshTarget& target, const std::vector<std::string>& sshOptions = {});
    ~CSftpConnection();
    CSftpConnection(const CSftpConnection&) = delete;
    CSftpConnection& operator=(const CSftpConnection&) = delete;

    // 0 once connected, else errno, Problem() saying why in ssh's words ("Permission denied (publickey).").
    int Error() const { return m_nError; }
    const std::string& Problem() const { return m_strProblem; }
    // Why the connection was lost, in ssh's words where it said any; empty while it holds.
    std::string WhyLost() const EXCLUDES(m_mutex);
    // Whether the server announced an extension (posix-rename@openssh.com, fsync@openssh.com, ...).
    bool HasExtension(const std::string& name) const { return m_extensions.count(name) != 0; }
    const std::set<std::string>& Extensions() const { return m_extensions; }
    // The most a READ returns and a WRITE carries, as the server's limits say.
    std::uint32_t MaxRead() const { return m_nMaxRead; }
    std::uint32_t MaxWrite() const { return m_nMaxWrite; }

    // Sends a request of type with its fields after the id, without waiting; its reply is collected by
    // Collect, or dropped on arrival after Forget. Returns the request's ticket.
    std::uint32_t Send(std::uint8_t type, const Sftp::CWriter& fields) EXCLUDES(m_mutex, m_sendMutex);
    CSftpReply Collect(std::uint32_t ticket) EXCLUDES(m_mutex);
    void Forget(std::uint32_t ticket) EXCLUDES(m_mutex);
    CSftpReply Call(std::uint8_t type, const Sftp::CWriter& fields) { return Collect(Send(type, fields)); }
    // An extension's request: its name, then fields.
    std::uint32_t SendExtended(const std::string& name, const Sftp::CWriter& fields);
    CSftpReply CallExtended(const std::string& name, const Sftp::CWriter& fields)
    {
        return Collect(SendExtended(name, fields));
    }

private:
    struct CWaiting
    {
        bool bArrived = false;
        bool bForgotten = false;
        CSftpReply reply;
        // Its own, so that a reply wakes the one thread waiting for it, not every waiting thread.
        std::condition_variable arrived;
    };

    void Handshake();
    void AskLimits();
    // Registers a request and returns its id.
    std::uint32_t Register() EXCLUDES(m_mutex);
    void Write(const std::string& packet) EXCLUDES(m_mutex, m_sendMutex);
    void ReadReplies() EXCLUDES(m_mutex);
    // Takes each whole packet off the front of bytes and hands it to its request.
    bool DeliverPackets(std::string* bytes) EXCLUDES(m_mutex);
    void Deliver(std::uint32_t id, CSftpReply reply) EXCLUDES(m_mutex);
    // Answers every request without a reply with ENOTCONN, and every later one too.
    void Lose(const std::string& why) EXCLUDES(m_mutex);

    CSshProcess m_process;
    int m_nError = 0;
    std::string m_strProblem;
    std::set<std::string> m_extensions;
    std::uint32_t m_nMaxRead = 32768; // what every server must take, when it says nothing
    std::uint32_t m_nMaxWrite = 32768;

    mutable CMutex m_mutex;
    std::map<std::uint32_t, CWaiting> m_waiting GUARDED_BY(m_mutex);
    std::uint32_t m_nNextId GUARDED_BY(m_mutex) = 1;
    bool m_bLost GUARDED_BY(m_mutex) = false;
    std::string m_strLostWhy GUARDED_BY(m_mutex);
    CMutex m_sendMutex; // one packet at a time on the socket
    std::atomic<bool> m_bHungUp{false};
    std::thread m_reader;
};
