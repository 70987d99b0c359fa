#pragma once

#include <string>

#include "cli/CCommand.h"

// accept-host-key LOCATION FINGERPRINT: files the host key of LOCATION's machine in the person's own
// known_hosts, when the key the machine offers now has that fingerprint: what a run met and refused
// as unknown is accepted only as it was shown. A changed key is refused, never filed.
class CAcceptHostKeyCommand final : public CCommand
{
public:
    CAcceptHostKeyCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strLocation;
    std::string m_strFingerprint;
};
