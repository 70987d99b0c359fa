// A long history in the Log / Restore page: loading 100,000 records into the page and showing them,
// and saving them at close.
#include <QApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <filesystem>

#include "qtbase/CDialogUnits.h"
#include "pages/CLogRestorePage.h"
#include "pages/COpenedProfile.h"
#include "platform/CClock.h"
#include "platform/CStderrMessageBox.h"
#include "store/CArchive.h"
#include "store/CZephyrcaskDoc.h"
#include <sstream>

namespace {

constexpr int kRecords = 100000;

// A shown Log / Restore page over a temporary database folder whose log file holds kRecords
// records, written straight through the archive rather than by the page.
struct CPageFixture
{
    // doc must exist before opened and page, which take it; the order of the fields below gives
    // this.
    CPageFixture()
        : messages(quiet), doc(messages, clock, {}), units(6, 13), opened(doc),
          page(doc, opened, messages, units, nullptr)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-bench-XXXXXX").string();
        doc.m_strDatabaseFolder = std::string(::mkdtemp(pattern.data())) + "/";
        // The layout written here is the record count as an int, then five strings for each
        // record.
        CArchive archive = CArchive::OpenForStore(doc.GetLogFileName());
        archive.WriteInt(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            // Every third record, starting at 0, is R and the rest B, over 20 profile names and
            // 100 and 7 distinct values.
            for (const std::string& text :
                 {std::string(i % 3 ? "B" : "R"), std::string("12/31/2026 23:59:59"),
                  "Profile " + std::to_string(i % 20), std::to_string(i % 100), std::to_string(i % 7)})
                archive.WriteString(text);
        }
        // Closed before the page reads the file.
        archive.Close();
        // Shown, so that loading also pays for laying out the visible rows.
        page.show();
    }
    ~CPageFixture() { std::filesystem::remove_all(doc.m_strDatabaseFolder); }

    std::ostringstream quiet;
    CStderrMessageBox messages;
    CSystemClock clock;
    CZephyrcaskDoc doc;
    CDialogUnits units;
    COpenedProfile opened;
    CLogRestorePage page;
};

void LoadLogIntoPage(benchmark::State& state)
{
    CPageFixture fixture;
    for (auto _ : state) {
        fixture.page.LoadLog();
        // Scrolling to the bottom and running the events makes the view draw the last rows, so
        // each round covers showing the records as well as reading them.
        fixture.page.RecordList()->scrollToBottom();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void SaveLogFromPage(benchmark::State& state)
{
    CPageFixture fixture;
    // Loaded once, so each timed save writes all kRecords records.
    fixture.page.LoadLog();
    for (auto _ : state)
        fixture.page.SaveLog();
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK(LoadLogIntoPage)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveLogFromPage)->Unit(benchmark::kMillisecond);
