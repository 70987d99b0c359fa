/*
 * Builds what a person is told about a host key: the notice and the question for an unknown key,
 * the warning for a changed one, and a command that accepts a key. Each puts the host's
 * known_hosts name beside the key's type and fingerprint; the warning also names where the old key
 * is filed.
 */
#include "engine/HostKeyText.h"

std::string UnknownHostKeyText(const CResolvedHost& target, const CHostKeyCheck& check)
{
    return "The host key of " + target.KnownHostsName() + " is not known yet. Its " + check.strType +
           " key has the fingerprint " + check.strFingerprint + ".";
}

std::string ChangedHostKeyText(const CResolvedHost& target, const CHostKeyCheck& check)
{
    return "WARNING: THE HOST KEY OF " + target.KnownHostsName() + " HAS CHANGED. Its " + check.strType +
           " key now has the fingerprint " + check.strFingerprint + ", which is not the key filed for it in " +
           check.strFiledAt +
           ". Someone may be listening in on the connection, or the machine's key was replaced. Nothing was sent "
           "to it. If the key was replaced on purpose, remove the old one with: ssh-keygen -R \"" +
           target.KnownHostsName() + "\"";
}

std::string TrustHostKeyQuestion(const CResolvedHost& target, const CHostKeyCheck& check)
{
    // In lines a box shows whole, the fingerprint on its own.
    return "The host key of " + target.KnownHostsName() + " is not known yet.\nIts " + check.strType +
           " key has the fingerprint\n" + check.strFingerprint +
           "\n\nCompare it with the fingerprint the machine's owner gives you.\nIf they are the same, do you "
           "trust this key?\nYes adds it to your known_hosts file.";
}

namespace {

// text as one word of a shell's command line, whatever it holds.
std::string ShellWord(const std::string& text)
{
    // Wraps text in single quotes, inside which a shell takes every character as it is. Each quote
    // inside closes the word, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace

std::string AcceptHostKeyCommand(const std::string& location, const CHostKeyCheck& check)
{
    return "zephyrcask-cli accept-host-key " + ShellWord(location) + " " + check.strFingerprint;
}
