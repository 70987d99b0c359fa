#pragma once

#include <iosfwd>
#include <string>

class CCliDatabase;

// verify NAME: compares every saved item's copy with its original, everything a backup keeps and every
// byte, and lists each difference. A copy that is the original itself, lies inside it or holds it is not
// compared, and err says so. Writes nothing. Returns kExitOk when every copy is whole, kExitIncomplete
// otherwise.
int VerifyCommand(CCliDatabase& data, const std::string& profile, std::ostream& out, std::ostream& err);
