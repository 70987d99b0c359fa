#pragma once

#include <memory>
#include <string>

#include "platform/RemoteLocation.h"
#include "platform/SshSetUp.h"

class CSftpCalls;
class CSftpSessions;
class CSystemCalls;

// A connection to another machine with the calls that reach its files: what a run copies through and
// what the destination tree lists folders with. Its host key is checked before (HostKeys.h).
class CRemoteMachine
{
public:
    // nullptr with *problem the sentence that says why when it cannot be connected to: ssh's own words
    // ("Permission denied (publickey)."), or no home folder there.
    static std::unique_ptr<CRemoteMachine> Connect(const CSshTarget& target, std::string* problem);
    ~CRemoteMachine();
    CRemoteMachine(const CRemoteMachine&) = delete;
    CRemoteMachine& operator=(const CRemoteMachine&) = delete;

    CSystemCalls& Calls() const;
    // A location's folder as the calls take it: an absolute one as it is, another below the home folder there.
    std::string PathOf(const std::string& locationPath) const;

private:
    CRemoteMachine() = default;

    std::unique_ptr<CSftpSessions> m_sessions;
    std::unique_ptr<CSftpCalls> m_calls;
    std::string m_strHome;
};

// What tells one machine from another: what ssh is asked to reach, whatever the folder.
std::string MachineOf(const CRemoteLocation& location);
