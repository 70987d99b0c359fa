#include "platform/HostKeys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"

namespace {

// A seconds-long wait for a machine that does not answer, not the minutes of TCP's own.
constexpr const char* kScanTimeoutSeconds = "5";

// One key line of known_hosts or ssh-keyscan: "[marker] names type key [comment]".
struct CKeyLine
{
    std::string strMarker; // "@revoked", "@cert-authority" or empty
    std::string strNames;
    std::string strType;
    std::string strKey;
    std::string strFiledAt; // a filed key's file and line
};

std::optional<CKeyLine> ParseKeyLine(const std::string& line)
{
    if (line.empty() || line[0] == '#')
        return std::nullopt;
    std::istringstream words(line);
    CKeyLine key;
    if (line[0] == '@')
        words >> key.strMarker;
    words >> key.strNames >> key.strType >> key.strKey;
    if (key.strKey.empty())
        return std::nullopt;
    return key;
}

std::vector<CKeyLine> KeyLinesOf(const std::string& text)
{
    std::vector<CKeyLine> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const std::optional<CKeyLine> key = ParseKeyLine(line))
            keys.push_back(*key);
    }
    return keys;
}

// The keys filed under the machine's name in every known_hosts file ssh reads for it, each with where.
std::vector<CKeyLine> FiledKeys(const CResolvedHost& target)
{
    std::vector<CKeyLine> filed;
    std::vector<std::string> files = target.userKnownHostsFiles;
    files.insert(files.end(), target.globalKnownHostsFiles.begin(), target.globalKnownHostsFiles.end());
    for (const std::string& file : files) {
        if (::access(file.c_str(), R_OK) != 0)
            continue;
        const CChildResult found = RunChild({"ssh-keygen", "-F", target.KnownHostsName(), "-f", file});
        // Each key comes after the comment that says its line: "# Host name found: line 3".
        std::istringstream lines(found.strOutput);
        std::string where = file;
        for (std::string line; std::getline(lines, line);) {
            const std::string::size_type at = line.rfind("found: line ");
            if (line.starts_with('#') && at != std::string::npos)
                where = file + " line " + line.substr(at + 12, line.find_first_not_of("0123456789", at + 12) - at - 12);
            std::optional<CKeyLine> key = ParseKeyLine(line);
            if (key && key->strMarker != "@cert-authority") {
                key->strFiledAt = where;
                filed.push_back(*key);
            }
        }
    }
    return filed;
}

// The key offered that ssh would use: the first of its algorithms the machine has a key of.
const CKeyLine* PreferredKey(const std::vector<CKeyLine>& offered, const CResolvedHost& target)
{
    for (const std::string& algorithm : target.hostKeyAlgorithms) {
        // rsa-sha2-* signatures are made with an ssh-rsa key.
        const std::string type = algorithm.starts_with("rsa-sha2-") ? "ssh-rsa" : algorithm;
        const auto key = std::find_if(offered.begin(), offered.end(), [&](const CKeyLine& line) { return line.strType == type; });
        if (key != offered.end())
            return &*key;
    }
    return offered.empty() ? nullptr : &offered.front();
}

bool IsSameKey(const CKeyLine& a, const CKeyLine& b)
{
    return a.strType == b.strType && a.strKey == b.strKey;
}

EHostKey StateOf(const std::vector<CKeyLine>& offered, const std::vector<CKeyLine>& filed)
{
    const auto offeredAmong = [&offered](const CKeyLine& key) {
        return std::any_of(offered.begin(), offered.end(), [&key](const CKeyLine& line) { return IsSameKey(line, key); });
    };
    // A key filed as revoked is never let through, whatever else is filed.
    if (std::any_of(filed.begin(), filed.end(), [&](const CKeyLine& key) { return key.strMarker == "@revoked" && offeredAmong(key); }))
        return EHostKey::Changed;
    if (filed.empty())
        return EHostKey::Unknown;
    return std::any_of(filed.begin(), filed.end(), offeredAmong) ? EHostKey::Known : EHostKey::Changed;
}

// ssh-keygen's fingerprint line of a key: "256 SHA256:... name (ED25519)".
bool Fingerprint(const CKeyLine& key, CHostKeyCheck* check)
{
    const CChildResult printed = RunChild({"ssh-keygen", "-l", "-f", "-"}, key.strType + " " + key.strKey + "\n");
    std::istringstream words(printed.strOutput);
    std::string bits;
    std::string rest;
    words >> bits >> check->strFingerprint;
    std::getline(words, rest);
    const std::string::size_type open = rest.rfind('(');
    const std::string::size_type close = rest.rfind(')');
    if (printed.nExitCode != 0 || !check->strFingerprint.starts_with("SHA256:") || open == std::string::npos || close < open)
        return false;
    check->strType = rest.substr(open + 1, close - open - 1);
    return true;
}

int MakeFolderFor(const std::string& file)
{
    const std::string folder = ParentFolder(file);
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

std::optional<CHostKeyCheck> CheckHostKey(const CResolvedHost& target, std::string* error)
{
    std::vector<std::string> scan = {"ssh-keyscan", "-T", kScanTimeoutSeconds, "-p", std::to_string(target.nPort)};
    // The name hashed as ssh would file it; a key alias is filed by ssh under the alias, which the scan
    // cannot know, so that line is written unhashed.
    if (target.bHashKnownHosts && target.strHostKeyAlias.empty())
        scan.push_back("-H");
    scan.insert(scan.end(), {"--", target.strHostName});
    const CChildResult scanned = RunChild(scan);
    const std::vector<CKeyLine> offered = KeyLinesOf(scanned.strOutput);
    const CKeyLine* preferred = PreferredKey(offered, target);
    if (preferred == nullptr) {
        *error = scanned.nExitCode == 127 ? "ssh-keyscan, of OpenSSH's client, was not found"
                                          : target.strHostName + " port " + std::to_string(target.nPort) +
                                                " did not answer with a host key within " + kScanTimeoutSeconds + " seconds";
        return std::nullopt;
    }
    CHostKeyCheck check;
    const std::vector<CKeyLine> filed = FiledKeys(target);
    check.state = StateOf(offered, filed);
    if (check.state == EHostKey::Changed)
        check.strFiledAt = filed.front().strFiledAt;
    if (!Fingerprint(*preferred, &check)) {
        *error = "ssh-keygen could not give the fingerprint of " + target.strHostName + "'s key";
        return std::nullopt;
    }
    const std::string name = target.strHostKeyAlias.empty() ? preferred->strNames : target.strHostKeyAlias;
    check.strKnownHostsLine = name + " " + preferred->strType + " " + preferred->strKey;
    return check;
}

int AcceptHostKey(const CResolvedHost& target, const CHostKeyCheck& check, std::string* error)
{
    if (target.userKnownHostsFiles.empty()) {
        *error = "ssh's set-up names no known_hosts file of your own to file the key in";
        return ENOENT;
    }
    const std::string& file = target.userKnownHostsFiles.front();
    int result = MakeFolderFor(file);
    if (result == 0) {
        const CFd known(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        std::string line = check.strKnownHostsLine + "\n";
        // A file whose last line was never ended would take the key into that line.
        struct stat st = {};
        char last = '\n';
        if (known.IsOpen() && ::fstat(known.Get(), &st) == 0 && st.st_size > 0 &&
            ::pread(known.Get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
            line.insert(0, 1, '\n');
        // One write of a line opened for appending: a reader never sees half of it.
        if (!known.IsOpen() || ::write(known.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            ::fsync(known.Get()) != 0)
            result = errno != 0 ? errno : EIO;
    }
    if (result != 0)
        *error = "The key could not be added to " + file + ": " + std::strerror(result) + ".";
    return result;
}

bool IsHostKeyRefusal(const std::string& sshWords)
{
    return sshWords.find("Host key verification failed") != std::string::npos;
}
