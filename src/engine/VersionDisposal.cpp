/*
 * Points a mirror's four hooks at one run of versions, each passing its arguments on and returning
 * what the run returns.
 */
#include "engine/VersionDisposal.h"

#include "engine/CVersionRun.h"

void KeepAsVersions(CVersionRun& versions, CMirrorOptions* options)
{
    // Every hook holds versions by reference, so the run must outlive each use of these options.
    options->setAside = [&versions](int dirFd, const std::string& name, const std::string& path) {
        return versions.SetAside(dirFd, name, path);
    };
    options->noteCreated = [&versions](const std::string& path) { return versions.AddCreated(path); };
    options->makeRoom = [&versions] { return versions.MakeRoom(); };
    options->noteAttributes = [&versions](const std::string& path, const struct stat& before) {
        return versions.AddAttributes(path, before);
    };
}
