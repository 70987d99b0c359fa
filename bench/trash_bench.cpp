// Moving stale files to the Trash, as a run does with what it removes, against `rm -r` of the same tree:
// 20,000 files of distinct names in one folder, and 4,000 files of one name (each in a folder of its own)
// beside 4,000 of distinct names in the same shape. Prints the medians and their ratios (targets: the
// trash at most twice rm -r; one name no dearer than distinct names). The trash makes its info files
// durable and rm -r does not sync, so rm -r followed by a sync is shown beside it. The trees are made in
// TMPDIR (default /tmp): set it to try another file system.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchTiming.h"
#include "platform/CClock.h"
#include "platform/CFd.h"
#include "platform/CTrashBin.h"
#include "platform/Folders.h"

extern char** environ;

namespace {

constexpr int kRounds = 3;

void WriteFile(int dirFd, const std::string& name)
{
    const CFd fd(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen() || ::write(fd.Get(), "stale\n", 6) != 6)
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
}

// A tree of stale files: files in one folder, or (oneName) one file in each of files folders. Returns the
// (folder, name) of each file.
std::vector<std::pair<std::string, std::string>> MakeTree(const std::string& root, int files, bool oneFolder,
                                                          bool oneName)
{
    std::filesystem::create_directories(root);
    std::vector<std::pair<std::string, std::string>> made;
    const CFd rootFd(OpenFolder(root));
    for (int i = 0; i < files; ++i) {
        const std::string name = oneName ? "index.html" : "stale-" + std::to_string(i) + ".txt";
        if (oneFolder) {
            WriteFile(rootFd.Get(), name);
            made.emplace_back(root, name);
            continue;
        }
        const std::string folder = std::to_string(i) + ".d";
        ::mkdirat(rootFd.Get(), folder.c_str(), 0755);
        const CFd folderFd(OpenFolderAt(rootFd.Get(), folder));
        WriteFile(folderFd.Get(), name);
        made.emplace_back(root + "/" + folder, name);
    }
    return made;
}

void RemoveWithRm(const std::string& root)
{
    const char* argv[] = {"rm", "-r", root.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "rm -r %s failed\n", root.c_str());
}

// What a run does with what it removes: each file moved to the trash in one session, the batch ended.
void Trash(const std::vector<std::pair<std::string, std::string>>& files, const std::string& homeTrash)
{
    const CSystemClock clock;
    CTrashBin bin(homeTrash, clock);
    CFd folderFd;
    std::string open;
    for (const auto& [folder, name] : files) {
        if (folder != open) {
            folderFd.Reset(OpenFolder(folder));
            open = folder;
        }
        if (const CTrashed trashed = bin.MoveAt(folderFd.Get(), name, folder + "/" + name); trashed.nError != 0)
            std::fprintf(stderr, "cannot trash %s/%s: error %d\n", folder.c_str(), name.c_str(), trashed.nError);
    }
    bin.Flush();
}

struct CFigures
{
    double dTrash = 0;
    double dRm = 0;
    double dRmSynced = 0;
};

// Medians over the rounds; each round on fresh trees and a fresh trash, written to disk before timing.
CFigures Measure(const std::string& work, int files, bool oneFolder, bool oneName)
{
    std::vector<double> trash;
    std::vector<double> rm;
    std::vector<double> rmSynced;
    for (int round = 0; round < kRounds; ++round) {
        const std::string base = work + "/round" + std::to_string(round);
        const auto stale = MakeTree(base + "/trashed", files, oneFolder, oneName);
        MakeTree(base + "/removed", files, oneFolder, oneName);
        MakeTree(base + "/removed and synced", files, oneFolder, oneName);
        ::sync();
        trash.push_back(Seconds([&] { Trash(stale, base + "/data/Trash"); }));
        rm.push_back(Seconds([&] { RemoveWithRm(base + "/removed"); }));
        rmSynced.push_back(Seconds([&] {
            RemoveWithRm(base + "/removed and synced");
            ::sync();
        }));
        std::filesystem::remove_all(base);
    }
    return {Median(trash), Median(rm), Median(rmSynced)};
}

} // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-trash-XXXXXX").string();
    const std::string work = ::mkdtemp(pattern.data());
    // The runs' records stay with the benchmark, not in the home of whoever runs it.
    ::setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);

    const struct
    {
        const char* name;
        CFigures figures;
    } cases[] = {{"20,000 stale files of distinct names", Measure(work, 20000, true, false)},
                 {"4,000 files of one name, a folder each", Measure(work, 4000, false, true)},
                 {"4,000 files of distinct names, a folder each", Measure(work, 4000, false, false)}};
    for (const auto& c : cases) {
        const CFigures& f = c.figures;
        std::printf("%s: trash %.3f s, rm -r %.3f s, rm -r and sync %.3f s; ratio %.2f (target <= 2), "
                    "against rm -r and sync %.2f\n",
                    c.name, f.dTrash, f.dRm, f.dRmSynced, f.dTrash / f.dRm, f.dTrash / f.dRmSynced);
    }
    std::printf("one name against distinct names: ratio %.2f (target about 1)\n",
                cases[1].figures.dTrash / cases[2].figures.dTrash);
    std::filesystem::remove_all(work);
    return 0;
}
