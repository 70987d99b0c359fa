#pragma once

#include <string>

#include "platform/HostKeys.h"

// What a person is told of a machine's host key, in the window and on the command line alike.

// A key not filed yet: whose it is and its fingerprint, to compare with what the machine's owner gives.
std::string UnknownHostKeyText(const CResolvedHost& target, const CHostKeyCheck& check);

// The question put to a person about a key not filed yet: Yes trusts it.
std::string TrustHostKeyQuestion(const CResolvedHost& target, const CHostKeyCheck& check);

// A key other than the one filed: refused, never asked about.
std::string ChangedHostKeyText(const CResolvedHost& target, const CHostKeyCheck& check);

// The command line that files an unknown key, for one whose fingerprint is the one shown.
std::string AcceptHostKeyCommand(const std::string& location, const CHostKeyCheck& check);
