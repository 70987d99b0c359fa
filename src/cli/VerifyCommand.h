#pragma once

#include <iosfwd>
#include <string>

class CCliDatabase;

// verify NAME: compares every saved item's copy with its original, byte for byte, and lists each
// difference. Writes nothing. Returns kExitOk when every copy is whole, kExitIncomplete otherwise.
int VerifyCommand(CCliDatabase& data, const std::string& profile, std::ostream& out, std::ostream& err);
