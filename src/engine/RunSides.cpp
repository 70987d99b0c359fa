/*
 * Turns the paths of a run into sides: a local path uses this machine's calls, and a remote one
 * uses the calls of a connection opened once per machine and kept in a map. Connecting retries
 * once after a host key refusal, which HostKeyProblem resolves by asking the person when an asker
 * is set. Machines refused or distrusted for their key are remembered for the rest of the run.
 */
#include "engine/RunSides.h"

#include "engine/HostKeyText.h"
#include "platform/HostKeys.h"
#include "platform/Paths.h"
#include "platform/RemoteLocation.h"
#include "platform/RemoteMachine.h"

std::string CRunSide::Shown(const std::string& path) const
{
    // A side rooted at "/" needs its own handling: strPath is not a prefix to strip from paths
    // below it.
    const bool isRoot = strPath == std::string(1, kSeparator);
    if (!bRemote)
        return path;
    // Example: strPath "/srv/docs" and strText "nas:/srv/docs" show "/srv/docs/a" as
    // "nas:/srv/docs/a"; with the root, strText "nas:" shows "/a" as "nas:/a".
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
    // A local side is shown as it was written: strText is the path itself, and machine is left
    // empty.
    return CRunSide{&SystemCalls(), path, false, path, {}};
}

// These members are defaulted here rather than in the header because the map's unique_ptr needs
// CRemoteMachine complete to destroy it.
CRunSides::CRunSides() = default;
CRunSides::~CRunSides() = default;
CRunSides::CRunSides(CRunSides&&) noexcept = default;
CRunSides& CRunSides::operator=(CRunSides&&) noexcept = default;

std::string CRunSides::HostKeyProblem(const CRemoteLocation& location, const std::string& text)
{
    // A machine the person already declined is answered without resolving it or asking again.
    if (m_distrusted.count(MachineOf(location)) != 0)
        return "The host key of " + location.strHost + " was not trusted, so nothing was sent to it.";
    std::string problem;
    // A failure to resolve the host or to read its key leaves check empty, and problem holds the
    // reason.
    const std::optional<CResolvedHost> host = ResolveHost(SshTargetOf(location), &problem);
    const std::optional<CHostKeyCheck> check = host ? CheckHostKey(*host, &problem) : std::nullopt;
    if (!check)
        return problem;
    // A changed key is never offered for trust; only its explanation is returned.
    if (check->state == EHostKey::Changed)
        return ChangedHostKeyText(*host, *check);
    // A known key gives an empty problem, so Connect tries ssh again.
    if (check->state == EHostKey::Known)
        return {};
    // With no one watching, the person gets the command that accepts the key.
    if (!m_askPerson)
        return UnknownHostKeyText(*host, *check) +
               " If that is the key of your machine, accept it with: " + AcceptHostKeyCommand(text, *check);
    // Declining is recorded so the later paths on the same machine are refused without a question.
    if (!m_askPerson(*host, *check)) {
        m_distrusted.insert(MachineOf(location));
        return UnknownHostKeyText(*host, *check) + " It was not trusted, so nothing was sent to it.";
    }
    // The trusted key is filed; problem stays empty unless filing it failed, and the machine is
    // then connected to again.
    AcceptHostKey(*host, *check, &problem);
    return problem;
}

std::unique_ptr<CRemoteMachine> CRunSides::Connect(const CRemoteLocation& location, const std::string& text,
                                                   std::string* problem)
{
    CSshTarget target = SshTargetOf(location);
    // Batch mode keeps ssh from prompting when no one can answer.
    target.bBatchMode = !m_askPerson;
    std::unique_ptr<CRemoteMachine> machine = CRemoteMachine::Connect(target, problem);
    // ssh refuses a host key it does not know, or one that changed: which, and how to go on, is said; one
    // the person trusts now is filed, and the machine connected to again.
    if (machine || !IsHostKeyRefusal(*problem))
        return machine;
    // A non-empty problem marks the machine as key-refused, so IsKeyRefused tells callers that
    // reconnecting cannot help.
    if (std::string keyProblem = HostKeyProblem(location, text); !keyProblem.empty()) {
        m_keyRefused.insert(MachineOf(location));
        *problem = std::move(keyProblem);
        return nullptr;
    }
    // The key is now known or freshly filed, so a second attempt is expected to get past the host
    // key.
    return CRemoteMachine::Connect(target, problem);
}

namespace {

// Whether text lies on one of machines.
bool IsOnOneOf(const std::set<std::string>& machines, const std::string& text)
{
    std::string problem;
    const std::optional<CRemoteLocation> location =
        LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt;
    // Text that is not a remote location, or fails to parse, lies on none of the machines.
    return location && machines.count(MachineOf(*location)) != 0;
}

} // namespace

bool CRunSides::IsDistrusted(const std::string& text) const
{
    return IsOnOneOf(m_distrusted, text);
}

bool CRunSides::IsKeyRefused(const std::string& text) const
{
    return IsOnOneOf(m_keyRefused, text);
}

void CRunSides::Forget(const std::string& text)
{
    std::string problem;
    // Erasing the entry drops the map's connection; local or unparsable text changes nothing.
    if (const std::optional<CRemoteLocation> location = LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt)
        m_machines.erase(MachineOf(*location));
}

std::optional<CRunSide> CRunSides::SideOf(const std::string& text, std::string* problem)
{
    // A local path needs no connection and never fails.
    if (!LooksRemote(text))
        return LocalSide(text);
    const std::optional<CRemoteLocation> location = ParseRemoteLocation(text, problem);
    if (!location)
        return std::nullopt;
    const std::string key = MachineOf(*location);
    // Paths naming the same machine share one connection; a failed connection is not stored, so
    // the next SideOf tries again.
    auto found = m_machines.find(key);
    if (found == m_machines.end()) {
        std::unique_ptr<CRemoteMachine> made = Connect(*location, text, problem);
        if (!made)
            return std::nullopt;
        found = m_machines.emplace(key, std::move(made)).first;
    }
    const CRemoteMachine& machine = *found->second;
    CRemoteLocation named = *location;
    // The side's machine keeps only how the machine was reached, which Shown later combines with
    // other paths.
    named.strPath.clear();
    return CRunSide{&machine.Calls(), machine.PathOf(location->strPath), true, text, named};
}
