/*
 * Runs an SFTP version 3 session over an ssh child process. Any thread writes requests under a
 * send lock, and one reader thread splits the incoming bytes into packets and hands each to the
 * waiting entry registered under its id. A caller registers through Send or SendExtended, then
 * either blocks in Collect until the reply arrives or calls Forget so that a late reply is
 * dropped. Once the stream ends or is garbled, Lose fails every pending request, and each later
 * one, with ENOTCONN and the reason.
 */
#include "platform/SftpConnection.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The VERSION reply carries no id; it is handed to this ticket, which no request gets.
constexpr std::uint32_t kVersionTicket = 0;
// Far above the largest packet OpenSSH sends (256 KiB): more means the stream is garbled.
constexpr std::uint32_t kLongestPacket = 4 * 1024 * 1024;
// How much is read from the socket at a time; a packet may span several reads, and DeliverPackets
// keeps the unfinished tail.
constexpr std::size_t kReadChunk = 256 * 1024;

// EOF maps to 0 because it is not an error here; ReplyOf records it separately in bEof.
int ErrnoOfStatus(std::uint32_t status)
{
    if (status == Sftp::kOk || status == Sftp::kEof)
        return 0;
    if (status == Sftp::kNoSuchFile)
        return ENOENT;
    if (status == Sftp::kPermissionDenied)
        return EACCES;
    if (status == Sftp::kBadMessage)
        return EBADMSG;
    if (status == Sftp::kNoConnection || status == Sftp::kConnectionLost)
        return ENOTCONN;
    if (status == Sftp::kOpUnsupported)
        return ENOTSUP;
    return EIO; // SSH_FX_FAILURE: version 3 says no more; the calls narrow it where they can be sure
}

// A reply of type with body; a status is read into its errno and message.
CSftpReply ReplyOf(std::uint8_t type, std::string body)
{
    CSftpReply reply;
    reply.nType = type;
    if (type == Sftp::kStatus) {
        Sftp::CReader reader(body);
        std::uint32_t status = Sftp::kBadMessage;
        reader.Uint32(&status);
        reader.String(&reply.strMessage);
        reply.nError = ErrnoOfStatus(status);
        reply.bEof = status == Sftp::kEof;
    }
    // The body is kept whole, including for a status, so callers can read it again.
    reply.strBody = std::move(body);
    return reply;
}

} // namespace

// Gives 0 only for a reply of the asked type that is not EOF. A STATUS OK where DATA was asked
// gives EBADMSG. An EOF status has nError 0, so it falls through to EIO.
int CSftpReply::ErrorUnless(std::uint8_t type) const
{
    if (nError != 0)
        return nError;
    if (nType == type && !bEof)
        return 0;
    return bEof ? EIO : EBADMSG;
}

CSftpConnection::CSftpConnection(const CSshTarget& target, const std::vector<std::string>& sshOptions)
    : m_process(SshArguments(target, sshOptions))
{
    if (m_process.StartError() != 0) {
        m_nError = m_process.StartError();
        m_strProblem = std::string("cannot start ssh: ") + std::strerror(m_nError);
        return;
    }
    // The reader must run before Handshake, because the VERSION reply that Collect waits for is
    // delivered only by ReadReplies.
    m_reader = std::thread([this] { ReadReplies(); });
    Handshake();
}

CSftpConnection::~CSftpConnection()
{
    // Joinable only when ssh started. m_bHungUp is set before hanging up so ReadReplies reports a
    // closed connection rather than ssh's last words.
    if (m_reader.joinable()) {
        m_bHungUp = true;
        m_process.Hangup();
        m_reader.join();
    }
}

std::string CSftpConnection::WhyLost() const
{
    CMutexLock lock(m_mutex);
    return m_strLostWhy;
}

void CSftpConnection::Handshake()
{
    {
        CMutexLock lock(m_mutex);
        // The entry exists before INIT is written, because Deliver drops replies that nothing
        // waits for, and a fast VERSION would otherwise be lost.
        m_waiting[kVersionTicket];
    }
    Sftp::CWriter init;
    init.Uint32(Sftp::kVersion);
    Write(Sftp::Packet(Sftp::kInit, init.Bytes()));
    const CSftpReply version = Collect(kVersionTicket);
    if (version.nType != Sftp::kVersionReply) {
        // A reply other than VERSION here is normally the ENOTCONN that Lose filled in, and its
        // message says why.
        m_nError = version.nError != 0 ? version.nError : EPROTO;
        m_strProblem = version.strMessage.empty() ? "the connection closed before SFTP started" : version.strMessage;
        return;
    }
    Sftp::CReader reader(version.strBody);
    std::uint32_t serverVersion = 0;
    reader.Uint32(&serverVersion);
    // Newer versions are accepted, and the session still speaks version 3.
    if (serverVersion < Sftp::kVersion) {
        m_nError = EPROTONOSUPPORT;
        m_strProblem = "the server speaks SFTP version " + std::to_string(serverVersion) + ", not 3";
        return;
    }
    // Extensions come as name and data pairs until the body runs out; only the names are kept.
    for (std::string name, data; reader.String(&name) && reader.String(&data);)
        m_extensions.insert(name);
    if (HasExtension("limits@openssh.com"))
        AskLimits();
}

void CSftpConnection::AskLimits()
{
    const CSftpReply reply = CallExtended("limits@openssh.com", {});
    if (reply.ErrorUnless(Sftp::kExtendedReply) != 0)
        return;
    Sftp::CReader reader(reply.strBody);
    std::uint64_t packet = 0;
    std::uint64_t read = 0;
    std::uint64_t write = 0;
    if (!reader.Uint64(&packet) || !reader.Uint64(&read) || !reader.Uint64(&write))
        return;
    // 0 means no limit given; stay with the size every server takes then, and never beyond what our
    // reader accepts.
    if (read != 0)
        m_nMaxRead = static_cast<std::uint32_t>(std::min<std::uint64_t>(read, kLongestPacket / 2));
    // For example, a server's 1 MiB limit is kept, while 8 MiB is cut to 2 MiB, half the longest
    // packet we read.
    if (write != 0)
        m_nMaxWrite = static_cast<std::uint32_t>(std::min<std::uint64_t>(write, kLongestPacket / 2));
}

// The entry is created under m_mutex before the packet is written, so no reply can arrive
// unregistered. After a loss it is born already arrived with ENOTCONN, so Collect returns at once.
std::uint32_t CSftpConnection::Register()
{
    CMutexLock lock(m_mutex);
    std::uint32_t id = m_nNextId;
    // Ids wrap after four billion requests; one still waiting is skipped, as is the VERSION's.
    while (id == kVersionTicket || m_waiting.count(id) != 0)
        ++id;
    m_nNextId = id + 1;
    CWaiting& waiting = m_waiting[id];
    if (m_bLost) {
        waiting.bArrived = true;
        waiting.reply.nError = ENOTCONN;
        waiting.reply.strMessage = m_strLostWhy;
    }
    return id;
}

std::uint32_t CSftpConnection::Send(std::uint8_t type, const Sftp::CWriter& fields)
{
    const std::uint32_t id = Register();
    Sftp::CWriter withId;
    withId.Uint32(id);
    Write(Sftp::Packet(type, withId.Bytes() + fields.Bytes()));
    return id;
}

std::uint32_t CSftpConnection::SendExtended(const std::string& name, const Sftp::CWriter& fields)
{
    Sftp::CWriter withName;
    withName.String(name);
    const std::uint32_t id = Register();
    Sftp::CWriter withId;
    withId.Uint32(id);
    Write(Sftp::Packet(Sftp::kExtended, withId.Bytes() + withName.Bytes() + fields.Bytes()));
    return id;
}

void CSftpConnection::Write(const std::string& packet)
{
    // A lock separate from m_mutex keeps packets from different threads from interleaving, without
    // stalling the reader's deliveries during a long write.
    CMutexLock lock(m_sendMutex);
    for (std::size_t sent = 0; sent < packet.size();) {
        // A socket, not a pipe: a child gone answers EPIPE here rather than killing us with SIGPIPE.
        const ssize_t put = ::send(m_process.Socket(), packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        // On a failed write, the hangup ends the reader, whose Lose then completes this request
        // with ENOTCONN.
        if (put <= 0) {
            // The reader sees the end too and says why; this wakes whoever waits meanwhile.
            m_process.Hangup();
            return;
        }
        sent += static_cast<std::size_t>(put);
    }
}

// A ticket that is unknown, such as one already collected or forgotten, gives EINVAL. Otherwise
// the call waits on the entry's condition, then moves the reply out and erases the entry.
CSftpReply CSftpConnection::Collect(std::uint32_t ticket)
{
    CMutexLock lock(m_mutex);
    auto found = m_waiting.find(ticket);
    if (found == m_waiting.end())
        return CSftpReply{0, {}, EINVAL, false, "no such request"};
    while (!found->second.bArrived)
        lock.Wait(found->second.arrived);
    CSftpReply reply = std::move(found->second.reply);
    m_waiting.erase(found);
    return reply;
}

// An arrived reply is erased now. Otherwise the entry is marked, and Deliver or Lose erases it
// later.
void CSftpConnection::Forget(std::uint32_t ticket)
{
    CMutexLock lock(m_mutex);
    auto found = m_waiting.find(ticket);
    if (found == m_waiting.end())
        return;
    if (found->second.bArrived)
        m_waiting.erase(found);
    else
        found->second.bForgotten = true;
}

void CSftpConnection::ReadReplies()
{
    std::string bytes;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(m_process.Socket(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Fails on an impossible length or a missing id, and after that the stream cannot be
        // resynchronised.
        if (!DeliverPackets(&bytes)) {
            m_process.Hangup();
            // Most often a login script on the server that prints text where only SFTP may go.
            Lose("the server's replies are garbled (does a login script there print text?)");
            return;
        }
    }
    if (m_bHungUp) {
        Lose("the connection was closed");
        return;
    }
    const std::string lastWords = m_process.LastWords();
    Lose(lastWords.empty() ? "the connection closed" : lastWords);
}

bool CSftpConnection::DeliverPackets(std::string* bytes)
{
    std::size_t used = 0;
    for (;;) {
        // A packet is a uint32 length, a type byte, an id (except for VERSION), and the body. The
        // loop stops when the length or the whole packet has not arrived yet. For example, with 9
        // bytes in and a length of 20, it waits for the next read.
        Sftp::CReader reader(std::string_view(*bytes).substr(used));
        std::uint32_t length = 0;
        if (!reader.Uint32(&length) || reader.Left() < length)
            break;
        // A zero length would not even hold the type byte.
        if (length < 1 || length > kLongestPacket)
            return false;
        Sftp::CReader packet(std::string_view(*bytes).substr(used + 4, length));
        std::uint8_t type = 0;
        std::uint32_t id = kVersionTicket;
        packet.Byte(&type);
        if (type != Sftp::kVersionReply && !packet.Uint32(&id))
            return false;
        // The body starts after the type and id. For a STATUS packet of length 30, that is 25
        // bytes at used + 9.
        Deliver(id, ReplyOf(type, bytes->substr(used + 4 + length - packet.Left(), packet.Left())));
        used += 4 + length;
    }
    // Consumed bytes are erased once, after the loop, rather than per packet.
    bytes->erase(0, used);
    return true;
}

void CSftpConnection::Deliver(std::uint32_t id, CSftpReply reply)
{
    CMutexLock lock(m_mutex);
    auto found = m_waiting.find(id);
    // This also skips an entry already completed, whose reply must not be overwritten.
    if (found == m_waiting.end() || found->second.bArrived)
        return; // not a request of ours: nothing waits for it
    if (found->second.bForgotten) {
        m_waiting.erase(found);
        return;
    }
    found->second.reply = std::move(reply);
    found->second.bArrived = true;
    found->second.arrived.notify_one();
}

// Forgotten entries are erased, entries that already arrived keep their reply for Collect, and the
// rest are completed with ENOTCONN and why. m_bLost makes Register complete later requests at
// once.
void CSftpConnection::Lose(const std::string& why)
{
    CMutexLock lock(m_mutex);
    m_bLost = true;
    m_strLostWhy = why;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.bForgotten) {
            it = m_waiting.erase(it);
            continue;
        }
        if (!it->second.bArrived) {
            it->second.reply = CSftpReply{0, {}, ENOTCONN, false, why};
            it->second.bArrived = true;
            it->second.arrived.notify_one();
        }
        ++it;
    }
}
