/*
 * Shares one CRemoteMachine per machine name among concurrent folder reads, kept in a map under a
 * mutex. A connection is made on first use, and its entry is dropped when a read reports ENOTCONN,
 * so the next read connects again.
 */
#include "platform/MachineConnections.h"

#include <cerrno>
#include <cstring>

#include "platform/RemoteMachine.h"

CMachineConnections::CMachineConnections() = default;
CMachineConnections::~CMachineConnections() = default;

std::shared_ptr<CRemoteMachine> CMachineConnections::MachineFor(const CRemoteLocation& location, std::string* problem)
{
    const std::string machine = MachineOf(location);
    {
        CMutexLock lock(m_mutex);
        if (const auto found = m_machines.find(machine); found != m_machines.end())
            return found->second;
    }
    // Connected without the lock: a machine that does not answer holds up no other machine's read.
    CSshTarget target = SshTargetOf(location);
    // Batch mode is turned off so that ssh may ask the person for a password or passphrase.
    target.bBatchMode = false;
    std::shared_ptr<CRemoteMachine> made = CRemoteMachine::Connect(target, problem);
    if (!made)
        return nullptr;
    CMutexLock lock(m_mutex);
    // Two reads may connect at once. emplace keeps whichever connection was stored first and hands
    // it to both callers, and this call's own connection is released.
    return m_machines.emplace(machine, std::move(made)).first->second;
}

std::string CMachineConnections::ReadFolder(const CRemoteLocation& location,
                                            const std::function<void(std::vector<CFolderEntry>&&)>& sink)
{
    std::string problem;
    const std::shared_ptr<CRemoteMachine> machine = MachineFor(location, &problem);
    if (!machine)
        return problem;
    const int error = ReadFolderEntries(machine->Calls(), machine->PathOf(location.strPath), sink);
    if (error == 0)
        return {};
    // A connection lost is made again by the next read.
    if (error == ENOTCONN) {
        CMutexLock lock(m_mutex);
        // The entry is erased only when it still holds this very connection; another read may
        // already have stored a new one, which must stay.
        if (const auto found = m_machines.find(MachineOf(location));
            found != m_machines.end() && found->second == machine)
            m_machines.erase(found);
    }
    return "Cannot read " + RemoteLocationText(location) + ": " + std::strerror(error) + ".";
}
