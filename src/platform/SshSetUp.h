#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/RemoteLocation.h"

// The OpenSSH client command: "ssh", or the program and leading arguments ZEPHYRCASK_SSH gives (split at
// spaces, as rsync's RSYNC_RSH and borg's BORG_RSH are), for a person or a test that needs another
// configuration file or program.
std::vector<std::string> SshProgram();

// Where a connection goes: what a person would type after ssh.
struct CSshTarget
{
    std::string strHost;    // a name of ~/.ssh/config or a host name
    int nPort = 0;          // 0: as ssh's configuration says
    std::string strUser;    // empty: as ssh's configuration says
    bool bBatchMode = true; // no questions asked (passwords, unknown host keys): a run has no one to ask
};

CSshTarget SshTargetOf(const CRemoteLocation& location);

// The arguments after ssh's options that name the target's machine: its port and user where the target
// gives them, then the host.
std::vector<std::string> SshTargetArguments(const CSshTarget& target);

// What the person's own ssh set-up (~/.ssh/config, the system's) makes of a location's machine, as
// "ssh -G" tells it: where a connection goes and where its host keys are looked up.
struct CResolvedHost
{
    std::string strHostName;
    int nPort = 22;
    std::string strUser;
    std::string strHostKeyAlias; // empty when none is set
    bool bHashKnownHosts = false;
    std::vector<std::string> userKnownHostsFiles;
    std::vector<std::string> globalKnownHostsFiles;
    std::vector<std::string> hostKeyAlgorithms; // in the order ssh prefers them

    // The name the machine's keys are filed under in known_hosts ("[host]:port" off the usual port).
    std::string KnownHostsName() const;
};

// nullopt with *error set when ssh cannot say (not installed, a configuration it refuses).
std::optional<CResolvedHost> ResolveHost(const CSshTarget& target, std::string* error);
