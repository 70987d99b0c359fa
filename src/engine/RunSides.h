#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/CSystemCalls.h"
#include "platform/RemoteLocation.h"

class CRemoteMachine;
struct CHostKeyCheck;
struct CRemoteLocation;
struct CResolvedHost;

// The side of a run a path lies on: the local drive, or a folder on another machine.
struct CRunSide
{
    CSystemCalls* pCalls = &SystemCalls();
    std::string strPath; // the path as the side's calls take it: on another machine, its path there
    bool bRemote = false;
    std::string strText; // the path as the person wrote it ("nas:/backups/docs")
    CRemoteLocation machine; // on another machine: how it was named, without a path

    // A path in the folder strPath is in, as the person knows it: on another machine, named with the
    // machine (below strPath, as the person wrote strPath). Any other path is the other side's.
    std::string Shown(const std::string& path) const;
};

// A path of this machine as a side.
CRunSide LocalSide(const std::string& path);

// The sides of one run's paths. A machine is connected to once, when a path first names it, and every
// item that copies there, with all its walkers, shares that connection until the run ends.
class CRunSides
{
public:
    CRunSides();
    ~CRunSides();
    CRunSides(CRunSides&&) noexcept;
    CRunSides& operator=(CRunSides&&) noexcept;

    // The side text lies on; nullopt with *problem the sentence that says why when its machine cannot be
    // reached: a location that is not one, a host key not known or changed, ssh's own words for a
    // connection refused.
    std::optional<CRunSide> SideOf(const std::string& text, std::string* problem);
    // Closes the connection to the machine text lies on, if any: the next SideOf connects again.
    void Forget(const std::string& text);

    // Whether the person trusts a machine's host key that no known_hosts file holds yet.
    using CKeyQuestion = std::function<bool(const CResolvedHost& host, const CHostKeyCheck& check)>;
    // For a run someone watches: such a key is put to them, and filed in their known_hosts when they trust
    // it; ssh may ask them for a password (SSH_ASKPASS). Without one, neither is asked: an unknown key
    // refuses the machine, and only keys and the agent log in.
    void AskPerson(CKeyQuestion ask) { m_askPerson = std::move(ask); }
    // Whether the person did not trust the host key of the machine text lies on: it is not asked about
    // again in this run.
    bool IsDistrusted(const std::string& text) const;
    // Whether the machine text lies on was refused for its host key in this run (not known, changed, or not
    // trusted): connecting again cannot help.
    bool IsKeyRefused(const std::string& text) const;

private:
    // A connection to the machine of location (text as the person wrote it), its host key known; null
    // with *problem the sentence that says why not.
    std::unique_ptr<CRemoteMachine> Connect(const CRemoteLocation& location, const std::string& text,
                                            std::string* problem);
    // Why the machine may not be connected to; empty when its key is known, or was trusted just now.
    std::string HostKeyProblem(const CRemoteLocation& location, const std::string& text);

    std::map<std::string, std::unique_ptr<CRemoteMachine>> m_machines; // by what ssh is asked to reach
    CKeyQuestion m_askPerson;
    std::set<std::string> m_distrusted; // the machines whose key the person did not trust
    std::set<std::string> m_keyRefused; // the machines refused for their key
};
