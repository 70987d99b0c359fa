#include "engine/CVersionRecord.h"

#include <fcntl.h>

#include "engine/LineFields.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kCreated = "created";
constexpr const char* kSetAside = "aside";
constexpr const char* kEnd = "end";
constexpr const char* kSucceeded = "ok";

} // namespace

int CVersionRecord::Start(CSystemCalls& calls, int folderFd, const std::string& name)
{
    m_pCalls = &calls;
    m_file.Reset(calls.OpenAt(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600), calls);
    return m_file.IsOpen() ? 0 : errno;
}

int CVersionRecord::AddCreated(const std::string& relative)
{
    return Append(std::string(kCreated) + "\t" + EscapeField(relative) + "\n");
}

int CVersionRecord::AddSetAside(const std::string& relative)
{
    return Append(std::string(kSetAside) + "\t" + EscapeField(relative) + "\n");
}

int CVersionRecord::End(bool succeeded)
{
    if (const int error = Append(std::string(kEnd) + "\t" + (succeeded ? kSucceeded : "failed") + "\n"); error != 0)
        return error;
    if (m_pCalls->Fsync(m_file.Get()) != 0)
        return errno;
    return m_file.Close(*m_pCalls);
}

int CVersionRecord::Append(const std::string& line)
{
    // One write per line, on a file opened for appending: a kill leaves whole lines and at most one torn
    // one at the end, which Parse passes over.
    const std::lock_guard lock(m_mutex);
    return WriteAll(*m_pCalls, m_file.Get(), line);
}

CVersionRecord::CContent CVersionRecord::Parse(const std::string& text)
{
    CContent content;
    for (std::string::size_type start = 0; start < text.size();) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
            break; // torn by a kill: never read
        const std::vector<std::string> fields = SplitFields(text.substr(start, end - start));
        start = end + 1;
        std::string relative;
        if (fields.size() == 2 && fields[0] == kCreated && UnescapeField(fields[1], &relative)) {
            content.created.push_back(std::move(relative));
        } else if (fields.size() == 2 && fields[0] == kSetAside && UnescapeField(fields[1], &relative)) {
            content.setAside.push_back(std::move(relative));
        } else if (fields.size() == 2 && fields[0] == kEnd) {
            content.bEnded = true;
            content.bSucceeded = fields[1] == kSucceeded;
        }
    }
    return content;
}

int CVersionRecord::Read(CSystemCalls& calls, int folderFd, const std::string& name, CContent* content)
{
    const CFd file(calls.OpenAt(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC, 0), calls);
    if (!file.IsOpen())
        return errno;
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = calls.Read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    *content = Parse(text);
    return 0;
}
