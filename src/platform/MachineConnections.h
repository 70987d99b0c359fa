#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FolderListing.h"
#include "platform/RemoteLocation.h"
#include "platform/ThreadSafety.h"

class CRemoteMachine;

// The connections the reads of one folder tree share: one per machine, made by the first read that needs
// it, as a person's own ssh set-up says (ssh may ask for a password: no batch mode), and made again after
// one is lost. Reads run on any thread at once. The machine's host key is checked before (HostKeys.h).
class CMachineConnections
{
public:
    CMachineConnections();
    ~CMachineConnections();

    // Reads the folder location names, handing its entries to sink in batches; returns why it could not be
    // read to its end, or "".
    std::string ReadFolder(const CRemoteLocation& location,
                           const std::function<void(std::vector<CFolderEntry>&&)>& sink) EXCLUDES(m_mutex);

private:
    // The machine's connection, made when there is none; null with *problem set when it cannot be.
    std::shared_ptr<CRemoteMachine> MachineFor(const CRemoteLocation& location, std::string* problem) EXCLUDES(m_mutex);

    CMutex m_mutex;
    std::map<std::string, std::shared_ptr<CRemoteMachine>> m_machines GUARDED_BY(m_mutex);
};
