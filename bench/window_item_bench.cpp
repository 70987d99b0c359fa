// One large item copied from the window against the engine alone: the window runs the mirror on a worker
// behind the progress window (which shows after its first second and counts the totals it displays),
// the engine alone runs it in place with nobody watching. Rounds alternate the two; the result is one
// JSON line per case with every round's seconds, read by compare_with_peers.py.
//
// Usage: bench_window_item [FILES (100000)] [ROUNDS (5)]
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchTiming.h"
#include "controls/CCopyProgressDialog.h"
#include "engine/CTreeMirror.h"

namespace {

constexpr int kFilesPerFolder = 1000;
constexpr std::size_t kFileBytes = 1024;

// The command line's monitor when its progress goes nowhere: no totals walk, no cancelling.
class CQuietMonitor final : public CCopyMonitor
{
public:
    void OnProgress(const CCopyProgress&) override {}
    bool IsCancelled() const override { return false; }
    bool WantsTotals() const override { return false; }
};

// Write-back left by one round is charged to nobody.
void Flush(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void MakeTree(const std::string& root, int files)
{
    const std::string content(kFileBytes, 'z');
    std::string folder;
    for (int i = 0; i < files; ++i) {
        if (i % kFilesPerFolder == 0) {
            folder = root + "/folder" + std::to_string(i / kFilesPerFolder);
            std::filesystem::create_directories(folder);
        }
        const std::string path = folder + "/file" + std::to_string(i) + ".txt";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            std::fprintf(stderr, "bench_window_item: cannot write %s\n", path.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
    Flush(root);
}

bool MirrorAlone(const std::string& source, const std::string& destination)
{
    CQuietMonitor monitor;
    return CTreeMirror(monitor).Mirror(source, destination).bSucceeded;
}

bool MirrorFromWindow(QWidget& window, const std::string& source, const std::string& destination)
{
    bool succeeded = false;
    RunWithProgressWindow(&window, [&](CCopyMonitor& monitor) {
        succeeded = CTreeMirror(monitor).Mirror(source, destination).bSucceeded;
    });
    return succeeded;
}

void PrintCase(const char* name, int files, const std::vector<double>& window, const std::vector<double>& engine)
{
    const auto list = [](const std::vector<double>& values) {
        std::string text;
        for (const double value : values)
            text += (text.empty() ? "" : ", ") + std::to_string(value);
        return text;
    };
    std::printf("{\"case\": \"%s\", \"files\": %d, \"window\": [%s], \"engine\": [%s]}\n", name, files,
                list(window).c_str(), list(engine).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-window-item-XXXXXX").string();
    const std::string home = ::mkdtemp(pattern.data());
    const std::string source = home + "/source";
    const std::string copies[] = {home + "/window/source", home + "/engine/source"};
    MakeTree(source, files);

    QWidget window;
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();

    const std::function<bool(int)> runs[] = {
        [&](int) { return MirrorFromWindow(window, source, copies[0]); },
        [&](int) { return MirrorAlone(source, copies[1]); },
    };
    // Each case times both paths every round, the first of the two taking turns.
    const auto measure = [&](const char* name, bool fromScratch) {
        std::vector<double> seconds[2];
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const int which = (round + turn) % 2;
                if (fromScratch)
                    std::filesystem::remove_all(copies[which]);
                Flush(home);
                bool succeeded = false;
                seconds[which].push_back(Seconds([&] { succeeded = runs[which](which); }));
                Flush(home);
                if (!succeeded)
                    std::fprintf(stderr, "bench_window_item: the %s copy of %s failed\n",
                                 which == 0 ? "window's" : "engine's", name);
            }
        }
        PrintCase(name, files, seconds[0], seconds[1]);
    };
    measure("first copy", true);
    measure("unchanged repeat", false);
    std::filesystem::remove_all(home);
    return 0;
}
