// Expanding and collapsing a folder of 10,000 entries in the source tree, against the floor: listing the
// same folder and stat-ing every entry. Prints the medians and their ratio (target: at most 5). Then the
// longest the interface thread is kept from answering while a folder of 100,000 entries is opened and
// filled in (target: at most 50 ms), and how long closing it takes.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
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
constexpr int kLargeEntries = 100000;
constexpr int kLargeRounds = 3;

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

void MakeFolder(const std::string& folder, int entries)
{
    std::filesystem::create_directory(folder);
    for (int i = 0; i < entries; ++i) {
        if (i % 10 == 0)
            std::filesystem::create_directory(folder + "/folder" + std::to_string(i));
        else
            std::ofstream(folder + "/file" + std::to_string(i) + ".txt") << i;
    }
}

// Opens item and lets the event loop run until the tree has filled it in.
void Expand(CShellTreeCtrl& tree, QTreeWidgetItem* item)
{
    item->setExpanded(true);
    while (tree.IsReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// The longest time, in seconds, between two turns of the event loop while item is opened and filled in:
// a timer that fires on every turn marks each one.
double LongestStall(CShellTreeCtrl& tree, QTreeWidgetItem* item)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.nsecsElapsed() - last);
        last = clock.nsecsElapsed();
    });
    turn.start(0);
    QApplication::processEvents();
    last = clock.nsecsElapsed();
    item->setExpanded(true); // as the tree opens it for a click: the work done at once counts too
    while (tree.IsReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    turn.stop();
    return static_cast<double>(longest) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-tree-XXXXXX").string();
    const std::string home = ::mkdtemp(pattern.data());
    const std::string folder = home + "/big";
    MakeFolder(folder, kEntries);
    MakeFolder(home + "/huge", kLargeEntries);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    CShellTreeCtrl tree(nullptr);
    tree.Refresh(true);
    tree.resize(300, 400);
    tree.show();
    Expand(tree, tree.DesktopItem());
    QTreeWidgetItem* big = tree.DesktopItem()->child(0);
    QTreeWidgetItem* huge = tree.DesktopItem()->child(1);

    std::vector<double> ours;
    std::vector<double> floor;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Seconds([&] {
            Expand(tree, big);
            big->setExpanded(false);
            QApplication::processEvents();
        }));
        floor.push_back(Seconds([&] { ListAndStat(folder); }));
    }
    std::printf("expand and collapse %d entries: tree %.1f ms, listing with stat %.1f ms, ratio %.2f (target <= 5)\n",
                kEntries, Median(ours) * 1000, Median(floor) * 1000, Median(ours) / Median(floor));
    std::printf("images after the last collapse: %d (the 4 fixed ones and 2 for each of the two folder items)\n",
                tree.ImageCount());
    std::vector<double> stalls;
    std::vector<double> closings;
    for (int round = 0; round < kLargeRounds; ++round) {
        stalls.push_back(LongestStall(tree, huge));
        closings.push_back(Seconds([&] {
            huge->setExpanded(false);
            QApplication::processEvents();
        }));
    }
    std::printf("opening %d entries: the interface thread's longest stall %.1f ms (target <= 50), worst of %d "
                "rounds; closing them %.1f ms (median)\n",
                kLargeEntries, *std::max_element(stalls.begin(), stalls.end()) * 1000, kLargeRounds,
                Median(closings) * 1000);
    std::filesystem::remove_all(home);
    return 0;
}
