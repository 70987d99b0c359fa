#pragma once

#include <string>

#include "cli/CCommand.h"

// verify NAME: compares every saved item's copy with its original, everything a backup keeps and every
// byte, and lists each difference. A copy that is the original itself, lies inside it or holds it is not
// compared, and err says so. With --versions, also lists what is wrong with the earlier versions kept beside
// each copy. Writes nothing. Ends with kExitOk when every copy (and its versions) is whole, kExitIncomplete
// otherwise.
class CVerifyCommand final : public CCommand
{
public:
    CVerifyCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    bool m_bVersions = false;
};
