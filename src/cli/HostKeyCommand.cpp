/*
 * Accepts a remote machine's host key only when the key offered now is unknown and its fingerprint
 * equals the one given. The location is parsed and resolved, then the host key is checked. A
 * changed key is refused, and a known one is reported without any change. Each step is reached
 * only if the previous one succeeded.
 */
#include "cli/HostKeyCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/ExitCodes.h"
#include "engine/HostKeyText.h"
#include "platform/RemoteLocation.h"

CAcceptHostKeyCommand::CAcceptHostKeyCommand()
    : CCommand("accept-host-key",
               "Trust the host key of another machine: accept-host-key LOCATION FINGERPRINT")
{
}

void CAcceptHostKeyCommand::DeclareOptions(CLI::App& command)
{
    command.add_option("LOCATION", m_strLocation, "the remote folder, as host:/folder or sftp://host/folder")->required();
    command.add_option("FINGERPRINT", m_strFingerprint, "the key's fingerprint as a run showed it (SHA256:...)")
        ->required();
}

int CAcceptHostKeyCommand::Run(CCliDatabase& /*data*/, std::ostream& out, std::ostream& err)
{
    std::string error;
    const std::optional<CRemoteLocation> location = ParseRemoteLocation(m_strLocation, &error);
    // Each step runs only when the one before it succeeded, so error holds the sentence of the
    // first one that failed.
    const std::optional<CResolvedHost> target = location ? ResolveHost(SshTargetOf(*location), &error) : std::nullopt;
    const std::optional<CHostKeyCheck> check = target ? CheckHostKey(*target, &error) : std::nullopt;
    if (!check) {
        err << "zephyrcask-cli: " << error << "\n";
        // Without a location, the argument itself could not be parsed, which is a usage error.
        // Otherwise the host could not be resolved or checked, and the run is incomplete.
        return location ? kExitIncomplete : kExitUsage;
    }
    // A changed key is tested before the fingerprint, so even a matching fingerprint never
    // replaces a known key that has changed.
    if (check->state == EHostKey::Changed) {
        err << "zephyrcask-cli: " << ChangedHostKeyText(*target, *check) << "\n";
        return kExitRefused;
    }
    if (check->state == EHostKey::Known) {
        out << "The host key of " << target->KnownHostsName() << " is known already.\n";
        return kExitOk;
    }
    // The fingerprint is compared as exact text, so it must be given as the run showed it, prefix
    // included.
    if (check->strFingerprint != m_strFingerprint) {
        err << "zephyrcask-cli: " << target->KnownHostsName() << " offers the " << check->strType
            << " key with the fingerprint " << check->strFingerprint << ", not " << m_strFingerprint
            << "; nothing was added.\n";
        return kExitRefused;
    }
    if (AcceptHostKey(*target, *check, &error) != 0) {
        err << "zephyrcask-cli: " << error << "\n";
        return kExitIncomplete;
    }
    out << "Added the " << check->strType << " key " << check->strFingerprint << " of " << target->KnownHostsName()
        << " to " << target->userKnownHostsFiles.front() << ".\n";
    return kExitOk;
}
