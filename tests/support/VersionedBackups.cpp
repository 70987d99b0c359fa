/*
 * Runs versioned backups for tests. One helper performs a single mirror with a version run
 * attached. The other builds a five-backup history of a tree that changes between backups, copying
 * the source after each backup so tests can check any version against what was backed up.
 */
#include "support/VersionedBackups.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/CVersionRun.h"
#include "engine/VersionDisposal.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"

CMirrorResult BackUpKeepingVersions(const std::string& source, const std::string& copy, std::time_t when,
                                    std::string* stamp, CSystemCalls& calls, std::vector<std::string>* dropped)
{
    // The version run is created first so KeepAsVersions can attach it to the options. It is told
    // the mirror's outcome through End, and its stamp and dropped runs are read only after that.
    CVersionRun versions(calls, copy, when);
    CMirrorOptions options;
    options.pDestinationCalls = &calls;
    KeepAsVersions(versions, &options);
    CRecordingMonitor monitor;
    CMirrorResult result = CTreeMirror(monitor, options).Mirror(source, copy);
    versions.End(result.bSucceeded);
    *stamp = versions.Stamp();
    if (dropped != nullptr)
        *dropped = versions.Dropped();
    return result;
}

CChangingHistory BackUpAChangingTree(const CTempDir& dir)
{
    // Source and copy paths are fixed; stamps and snapshots start empty and gain one entry per
    // step.
    CChangingHistory history{dir.Path("source"), dir.Path("dest/copy"), {}, {}};
    // Each step changes the tree in another way before its backup.
    const std::vector<std::function<void()>> steps = {
        [&] {
            dir.CreateFile("source/notes", "first notes", 1000000000);
            dir.CreateFile("source/photos/a.jpg", "photo a", 1000000000);
            dir.CreateFile("source/photos/old/b.jpg", "photo b", 1000000000);
            dir.CreateFile("source/becomes folder", "a file first", 1000000000);
            // A relative target resolved beside the link: it names the photos folder now and,
            // after the last step, the file that replaces it.
            EXPECT_EQ(::symlink("photos", dir.Path("source/link to photos").c_str()), 0);
        },
        [&] { dir.CreateFile("source/notes", "edited notes", 1000000100); },
        [&] {
            ::unlink(dir.Path("source/photos/a.jpg").c_str());
            dir.CreateFile("source/added", "added", 1000000200);
            ::chmod(dir.Path("source/photos/old/b.jpg").c_str(), 0600); // its mode alone changes
        },
        [&] {
            ::rename(dir.Path("source/photos/old").c_str(), dir.Path("source/photos/renamed").c_str());
            ::unlink(dir.Path("source/becomes folder").c_str());
            dir.CreateFile("source/becomes folder/inside", "now a folder", 1000000300);
        },
        [&] {
            // rm -rf, because the photos folder still holds files that unlink could not remove.
            EXPECT_EQ(std::system(("rm -rf '" + dir.Path("source/photos") + "'").c_str()), 0);
            dir.CreateFile("source/photos", "a file where a folder was", 1000000400);
            dir.CreateFile("source/notes", "last notes", 1000000400);
        },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        std::string stamp;
        // Backup times are 100 seconds apart, one per step, so every run gets a time of its own.
        EXPECT_TRUE(BackUpKeepingVersions(history.strSource, history.strCopy,
                                          1797130800 + 100 * static_cast<std::time_t>(i), &stamp)
                        .bSucceeded);
        EXPECT_FALSE(stamp.empty());
        history.stamps.push_back(stamp);
        // Named "snapshot 1" to "snapshot 5" and copied with cp -a, so modes, times and links
        // match what that backup saw.
        history.snapshots.push_back(dir.Path("snapshot " + std::to_string(i + 1)));
        EXPECT_EQ(std::system(("cp -a '" + history.strSource + "' '" + history.snapshots.back() + "'").c_str()), 0);
    }
    return history;
}
