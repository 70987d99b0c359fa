/*
 * Connects sessions to an SSH target, builds the SFTP calls over them and asks the server to
 * resolve ".", keeping the answer as the home folder under which PathOf places relative location
 * paths. Connect hands back nullptr, with a sentence in *problem, when the sessions report an
 * error or that answer is empty.
 */
#include "platform/RemoteMachine.h"

#include "platform/Paths.h"
#include "platform/SftpCalls.h"
#include "platform/SftpSessions.h"

std::unique_ptr<CRemoteMachine> CRemoteMachine::Connect(const CSshTarget& target, std::string* problem)
{
    std::unique_ptr<CRemoteMachine> machine(new CRemoteMachine);
    machine->m_sessions = std::make_unique<CSftpSessions>(target);
    if (machine->m_sessions->Error() != 0) {
        *problem = "Cannot connect to " + target.strHost + ": " + machine->m_sessions->Problem();
        return nullptr;
    }
    machine->m_calls = std::make_unique<CSftpCalls>(*machine->m_sessions);
    machine->m_strHome = machine->m_calls->RealPath(".");
    if (machine->m_strHome.empty()) {
        *problem = "Cannot find the home folder on " + target.strHost + ".";
        return nullptr;
    }
    return machine;
}

// The calls go before the sessions they talk over.
CRemoteMachine::~CRemoteMachine()
{
    m_calls.reset();
}

CSystemCalls& CRemoteMachine::Calls() const
{
    return *m_calls;
}

std::string CRemoteMachine::PathOf(const std::string& locationPath) const
{
    return locationPath.starts_with(kSeparator) ? locationPath : JoinPath(m_strHome, locationPath);
}

std::string MachineOf(const CRemoteLocation& location)
{
    // The user and port stay in even when empty or 0, so "host" and "user@host" count as two
    // machines.
    return location.strUser + "@" + location.strHost + ":" + std::to_string(location.nPort);
}
