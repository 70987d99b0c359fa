#include "engine/RunSides.h"

#include "engine/HostKeyText.h"
#include "platform/HostKeys.h"
#include "platform/Paths.h"
#include "platform/RemoteLocation.h"
#include "platform/SftpCalls.h"
#include "platform/SftpConnection.h"

struct CRunSides::CMachine
{
    std::unique_ptr<CSftpConnection> connection;
    std::unique_ptr<CSftpCalls> calls;
    std::string strHome; // where a folder written relative to the home folder there lies
};

namespace {

// Why the machine may not be connected to: its host key is not the one filed, or is filed nowhere yet.
// Empty when it is known.
std::string HostKeyProblem(const CRemoteLocation& location, const std::string& text)
{
    std::string problem;
    const std::optional<CResolvedHost> host = ResolveHost(SshTargetOf(location), &problem);
    const std::optional<CHostKeyCheck> check = host ? CheckHostKey(*host, &problem) : std::nullopt;
    if (!check)
        return problem;
    if (check->state == EHostKey::Changed)
        return ChangedHostKeyText(*host, *check);
    if (check->state == EHostKey::Unknown)
        return UnknownHostKeyText(*host, *check) + " If that is the key of your machine, accept it with: " +
               AcceptHostKeyCommand(text, *check);
    return {};
}

} // namespace

std::string CRunSide::Shown(const std::string& path) const
{
    const bool isRoot = strPath == std::string(1, kSeparator);
    if (!bRemote)
        return path;
    if (!(isRoot ? path.starts_with(kSeparator) : IsAtOrBelow(path, strPath))) {
        // What lies beside it in its folder (the records and versions of ours) is on that machine too.
        if (!IsAtOrBelow(path, ParentFolder(strPath)))
            return path;
        CRemoteLocation there = machine;
        there.strPath = path;
        return RemoteLocationText(there);
    }
    return isRoot ? WithTrailingSeparator(strText) + path.substr(1) : strText + path.substr(strPath.size());
}

CRunSide LocalSide(const std::string& path)
{
    return CRunSide{&SystemCalls(), path, false, path, {}};
}

CRunSides::CRunSides() = default;
CRunSides::~CRunSides() = default;
CRunSides::CRunSides(CRunSides&&) noexcept = default;
CRunSides& CRunSides::operator=(CRunSides&&) noexcept = default;

namespace {

// What tells one machine from another: what ssh is asked to reach.
std::string MachineKey(const CRemoteLocation& location)
{
    return location.strUser + "@" + location.strHost + ":" + std::to_string(location.nPort);
}

} // namespace

std::unique_ptr<CRunSides::CMachine> CRunSides::Connect(const CRemoteLocation& location, const std::string& text,
                                                         std::string* problem)
{
    auto machine = std::make_unique<CMachine>();
    machine->connection = std::make_unique<CSftpConnection>(SshTargetOf(location));
    if (machine->connection->Error() != 0) {
        // ssh refuses a host key it does not know, or one that changed: which, and how to go on, is said.
        if (IsHostKeyRefusal(machine->connection->Problem()))
            *problem = HostKeyProblem(location, text);
        if (problem->empty())
            *problem = "Cannot connect to " + location.strHost + ": " + machine->connection->Problem();
        return nullptr;
    }
    machine->calls = std::make_unique<CSftpCalls>(*machine->connection);
    machine->strHome = machine->calls->RealPath(".");
    if (machine->strHome.empty()) {
        *problem = "Cannot find the home folder on " + location.strHost + ".";
        return nullptr;
    }
    return machine;
}

void CRunSides::Forget(const std::string& text)
{
    std::string problem;
    if (const std::optional<CRemoteLocation> location = LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt)
        m_machines.erase(MachineKey(*location));
}

std::optional<CRunSide> CRunSides::SideOf(const std::string& text, std::string* problem)
{
    if (!LooksRemote(text))
        return LocalSide(text);
    const std::optional<CRemoteLocation> location = ParseRemoteLocation(text, problem);
    if (!location)
        return std::nullopt;
    const std::string key = MachineKey(*location);
    auto found = m_machines.find(key);
    if (found == m_machines.end()) {
        std::unique_ptr<CMachine> made = Connect(*location, text, problem);
        if (!made)
            return std::nullopt;
        found = m_machines.emplace(key, std::move(made)).first;
    }
    const CMachine* machine = found->second.get();
    const std::string path = location->strPath.starts_with(kSeparator) ? location->strPath
                                                                       : JoinPath(machine->strHome, location->strPath);
    CRemoteLocation named = *location;
    named.strPath.clear();
    return CRunSide{machine->calls.get(), path, true, text, named};
}
