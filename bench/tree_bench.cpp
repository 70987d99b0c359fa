// Expanding and collapsing a folder of 10,000 entries in the source tree, against the floor: listing the
// same folder and stat-ing every entry. Prints the medians and their ratio (target: at most 5).
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "BenchTiming.h"
#include "controls/CShellTreeCtrl.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 15;

void ListAndStat(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    int entries = 0;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st = {};
        entries += ::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
    }
    ::closedir(listing);
    if (entries < kEntries)
        std::fprintf(stderr, "listing came up short\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-tree-XXXXXX").string();
    const std::string home = ::mkdtemp(pattern.data());
    const std::string folder = home + "/big";
    std::filesystem::create_directory(folder);
    for (int i = 0; i < kEntries; ++i) {
        if (i % 10 == 0)
            std::filesystem::create_directory(folder + "/folder" + std::to_string(i));
        else
            std::ofstream(folder + "/file" + std::to_string(i) + ".txt") << i;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    CShellTreeCtrl tree(nullptr);
    tree.Refresh(true);
    tree.resize(300, 400);
    tree.show();
    tree.DesktopItem()->setExpanded(true);
    QTreeWidgetItem* big = tree.DesktopItem()->child(0);

    std::vector<double> ours;
    std::vector<double> floor;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Seconds([&] {
            big->setExpanded(true);
            QApplication::processEvents();
            big->setExpanded(false);
            QApplication::processEvents();
        }));
        floor.push_back(Seconds([&] { ListAndStat(folder); }));
    }
    std::printf("expand and collapse %d entries: tree %.1f ms, listing with stat %.1f ms, ratio %.2f (target <= 5)\n",
                kEntries, Median(ours) * 1000, Median(floor) * 1000, Median(ours) / Median(floor));
    std::printf("images after the last collapse: %d (the 4 fixed ones and 2 for the one folder item)\n",
                tree.ImageCount());
    std::filesystem::remove_all(home);
    return 0;
}
