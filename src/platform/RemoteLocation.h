#pragma once

#include <optional>
#include <string>
#include <string_view>

// A folder on another machine, reached over SSH, as a person writes it where a destination folder goes:
// "sftp://[user@]host[:port]/path", or "[user@]host:path" as scp and rsync take it. What is not written
// (the user, the port) comes from the person's own ssh set-up when the connection is made.
struct CRemoteLocation
{
    std::string strUser; // empty: ssh's own choice
    std::string strHost; // a name, an alias of ~/.ssh/config or an address (IPv6 without brackets)
    int nPort = 0;       // 0: ssh's own choice
    // The folder there: absolute, or relative to the user's home folder there (the scp form's "host:path").
    std::string strPath;

    bool operator==(const CRemoteLocation&) const = default;
};

// Whether text is written as a remote location rather than a local path: it starts with "sftp://", or
// it does not start with a separator and has a colon before its first separator.
bool LooksRemote(std::string_view text);

// The location text names; nullopt with *error set to the sentence that says what is wrong when text looks
// remote but is not a location that can be reached.
std::optional<CRemoteLocation> ParseRemoteLocation(std::string_view text, std::string* error);

// How the location is shown and stored: the scp form, which ssh and rsync also take, with the port (when
// one is set) as the URL form alone can carry it.
std::string RemoteLocationText(const CRemoteLocation& location);
