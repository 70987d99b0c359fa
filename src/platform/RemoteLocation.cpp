#include "platform/RemoteLocation.h"

#include <charconv>

namespace {

constexpr std::string_view kUrlScheme = "sftp://";
// The URL form's way to name a folder relative to the home folder there.
constexpr std::string_view kHomePrefix = "/~/";

// Takes "[user@]host" from the start of text, the host perhaps an IPv6 address in brackets so that its
// colons are not taken for the one before the port or the folder. Returns what follows the host; sets
// *error when what was taken is no user and host.
std::string_view TakeUserAndHost(std::string_view text, CRemoteLocation* location, std::string* error)
{
    // A user name ends at the first "@" before the host; a folder after it may hold "@" too.
    const std::string_view::size_type at = text.find('@');
    if (at != std::string_view::npos && at < text.find(':') && at < text.find('[')) {
        location->strUser = std::string(text.substr(0, at));
        if (location->strUser.empty())
            *error = "it names no user before the \"@\"";
        text.remove_prefix(at + 1);
    }
    std::string_view::size_type hostEnd = text.find(':');
    if (text.starts_with('[')) {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos) {
            *error = "its \"[\" before the address is never closed by \"]\"";
            return {};
        }
        location->strHost = std::string(text.substr(1, hostEnd - 1));
        ++hostEnd;
    } else {
        location->strHost = std::string(text.substr(0, hostEnd));
    }
    if (location->strHost.empty() && error->empty())
        *error = "it names no machine";
    return hostEnd >= text.size() ? std::string_view() : text.substr(hostEnd);
}

bool ParsePort(std::string_view digits, int* port)
{
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), *port);
    return failure == std::errc() && end == digits.data() + digits.size() && *port >= 1 && *port <= 65535;
}

// "[user@]host[:port]/folder" after the scheme.
void ParseUrl(std::string_view rest, CRemoteLocation* location, std::string* error)
{
    const std::string_view::size_type slash = rest.find('/');
    if (slash == std::string_view::npos) {
        *error = "it names no folder after the machine: write sftp://host/folder";
        return;
    }
    const std::string_view path = rest.substr(slash);
    location->strPath = std::string(path.starts_with(kHomePrefix) ? path.substr(kHomePrefix.size()) : path);
    const std::string_view afterHost = TakeUserAndHost(rest.substr(0, slash), location, error);
    if (error->empty() && !afterHost.empty() &&
        (!afterHost.starts_with(':') || !ParsePort(afterHost.substr(1), &location->nPort)))
        *error = "its port is not a number from 1 to 65535";
}

// "[user@]host:folder".
void ParseScpForm(std::string_view text, CRemoteLocation* location, std::string* error)
{
    const std::string_view afterHost = TakeUserAndHost(text, location, error);
    if (!error->empty())
        return;
    if (!afterHost.starts_with(':'))
        *error = "a colon must follow the machine's name: write host:/folder";
    else if (afterHost.size() == 1)
        *error = "it names no folder after the colon: write host:/folder";
    else
        location->strPath = std::string(afterHost.substr(1));
}

} // namespace

bool LooksRemote(std::string_view text)
{
    if (text.starts_with(kUrlScheme))
        return true;
    const std::string_view::size_type colon = text.find(':');
    return !text.starts_with('/') && colon != std::string_view::npos && colon < text.find('/');
}

std::optional<CRemoteLocation> ParseRemoteLocation(std::string_view text, std::string* error)
{
    error->clear();
    CRemoteLocation location;
    if (text.starts_with(kUrlScheme))
        ParseUrl(text.substr(kUrlScheme.size()), &location, error);
    else
        ParseScpForm(text, &location, error);
    if (!error->empty()) {
        *error = "\"" + std::string(text) + "\" is no location on another machine: " + *error + ".";
        return std::nullopt;
    }
    return location;
}

std::string RemoteLocationText(const CRemoteLocation& location)
{
    const bool bracketed = location.strHost.find(':') != std::string::npos;
    const std::string host = bracketed ? "[" + location.strHost + "]" : location.strHost;
    const std::string user = location.strUser.empty() ? std::string() : location.strUser + "@";
    if (location.nPort != 0)
        return std::string(kUrlScheme) + user + host + ":" + std::to_string(location.nPort) +
               (location.strPath.starts_with('/') ? std::string() : std::string(kHomePrefix)) + location.strPath;
    return user + host + ":" + location.strPath;
}
