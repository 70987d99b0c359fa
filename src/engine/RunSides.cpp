#include "engine/RunSides.h"

#include "engine/HostKeyText.h"
#include "platform/HostKeys.h"
#include "platform/Paths.h"
#include "platform/RemoteLocation.h"
#include "platform/RemoteMachine.h"

std::string CRunSide::Shown(const std::string& path) const
{
    const bool isRoot = strPath == std::string(1, kSeparator);
    if (!bRemote || !(isRoot ? path.starts_with(kSeparator) : IsAtOrBelow(path, strPath)))
        return path;
    return isRoot ? WithTrailingSeparator(strText) + path.substr(1) : strText + path.substr(strPath.size());
}

CRunSides::CRunSides() = default;
CRunSides::~CRunSides() = default;
CRunSides::CRunSides(CRunSides&&) noexcept = default;
CRunSides& CRunSides::operator=(CRunSides&&) noexcept = default;

std::string CRunSides::HostKeyProblem(const CRemoteLocation& location, const std::string& text)
{
    if (m_distrusted.count(MachineOf(location)) != 0)
        return "The host key of " + location.strHost + " was not trusted, so nothing was sent to it.";
    std::string problem;
    const std::optional<CResolvedHost> host = ResolveHost(SshTargetOf(location), &problem);
    const std::optional<CHostKeyCheck> check = host ? CheckHostKey(*host, &problem) : std::nullopt;
    if (!check)
        return problem;
    if (check->state == EHostKey::Changed)
        return ChangedHostKeyText(*host, *check);
    if (check->state == EHostKey::Known)
        return {};
    if (!m_askPerson)
        return UnknownHostKeyText(*host, *check) +
               " If that is the key of your machine, accept it with: " + AcceptHostKeyCommand(text, *check);
    if (!m_askPerson(*host, *check)) {
        m_distrusted.insert(MachineOf(location));
        return UnknownHostKeyText(*host, *check) + " It was not trusted, so nothing was sent to it.";
    }
    AcceptHostKey(*host, *check, &problem);
    return problem;
}

std::unique_ptr<CRemoteMachine> CRunSides::Connect(const CRemoteLocation& location, const std::string& text,
                                                   std::string* problem)
{
    if (*problem = HostKeyProblem(location, text); !problem->empty())
        return nullptr;
    CSshTarget target = SshTargetOf(location);
    target.bBatchMode = !m_askPerson;
    return CRemoteMachine::Connect(target, problem);
}

bool CRunSides::IsDistrusted(const std::string& text) const
{
    std::string problem;
    const std::optional<CRemoteLocation> location =
        LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt;
    return location && m_distrusted.count(MachineOf(*location)) != 0;
}

void CRunSides::Forget(const std::string& text)
{
    std::string problem;
    if (const std::optional<CRemoteLocation> location = LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt)
        m_machines.erase(MachineOf(*location));
}

std::optional<CRunSide> CRunSides::SideOf(const std::string& text, std::string* problem)
{
    if (!LooksRemote(text))
        return CRunSide{&SystemCalls(), text, false, text};
    const std::optional<CRemoteLocation> location = ParseRemoteLocation(text, problem);
    if (!location)
        return std::nullopt;
    const std::string key = MachineOf(*location);
    auto found = m_machines.find(key);
    if (found == m_machines.end()) {
        std::unique_ptr<CRemoteMachine> made = Connect(*location, text, problem);
        if (!made)
            return std::nullopt;
        found = m_machines.emplace(key, std::move(made)).first;
    }
    const CRemoteMachine& machine = *found->second;
    return CRunSide{&machine.Calls(), machine.PathOf(location->strPath), true, text};
}
