#pragma once

#include <optional>
#include <string>

#include "platform/SshSetUp.h"

// Whether the machine a connection goes to is the one the person's known_hosts files know. The key is
// read off the machine (ssh-keyscan) and looked up where ssh itself looks (ssh-keygen -F), so the answer is
// ssh's own: a connection is started only to a machine that check would let through.
enum class EHostKey
{
    Known,   // a key the machine offers is filed under its name
    Unknown, // no key is filed under its name: the person must see the fingerprint and say yes
    Changed, // keys are filed under its name, and the machine offers none of them: refused, never asked
};

struct CHostKeyCheck
{
    EHostKey state = EHostKey::Unknown;
    std::string strType;        // of the key ssh would use, as ssh-keygen names it ("ED25519")
    std::string strFingerprint; // "SHA256:..."
    std::string strKnownHostsLine; // the line that files it, as ssh would write it
    std::string strFiledAt;        // Changed: where the key filed for it lies, as "file line N"
};

// nullopt with *error set when the machine cannot be asked (it does not answer within seconds, or ssh's
// tools are missing).
std::optional<CHostKeyCheck> CheckHostKey(const CResolvedHost& target, std::string* error);

// Files the key check found in the first of the person's own known_hosts files (made, with its folder,
// where there is none). Returns 0 or errno, with *error the sentence to show.
int AcceptHostKey(const CResolvedHost& target, const CHostKeyCheck& check, std::string* error);

// Whether ssh's last words say it refused the host's key (not known, or changed).
bool IsHostKeyRefusal(const std::string& sshWords);
