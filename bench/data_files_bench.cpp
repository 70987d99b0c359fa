// Saving and loading a long log history: the largest data file a user builds up.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/CClock.h"
#include "platform/CStderrMessageBox.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"

namespace {

struct CLogFixture
{
    // Members are built in declaration order, so quiet, messages and clock exist before doc takes
    // them; the fields below must keep that order.
    CLogFixture(int records) : messages(quiet), doc(messages, clock, {})
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyrcask-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the pattern's own buffer, so pattern must be a
        // writable string.
        doc.m_strDatabaseFolder = std::string(::mkdtemp(pattern.data())) + "/";
        // Every third record, starting at 0, is R and the rest B, over 20 profile names and 100
        // and 7 distinct values; i = 4 gives B, Profile 4, 4, 4.
        for (int i = 0; i < records; ++i)
            log.Records().push_back({i % 3 ? "B" : "R", "12/31/2026 23:59:59", "Profile " + std::to_string(i % 20),
                                     std::to_string(i % 100), std::to_string(i % 7)});
    }
    ~CLogFixture() { std::filesystem::remove_all(doc.m_strDatabaseFolder); }

    std::ostringstream quiet;
    CStderrMessageBox messages;
    CSystemClock clock;
    CZephyrcaskDoc doc;
    CBackupLog log;
};

void SaveLog(benchmark::State& state)
{
    CLogFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        fixture.log.SaveLog(fixture.doc);
    // Items are records, so the report reads as records per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LoadLog(benchmark::State& state)
{
    CLogFixture fixture(static_cast<int>(state.range(0)));
    // Saved once before timing, so every round loads the same file.
    fixture.log.SaveLog(fixture.doc);
    for (auto _ : state) {
        // A fresh log each round, so each load starts from an empty one.
        CBackupLog loaded;
        loaded.LoadLog(fixture.doc);
        benchmark::DoNotOptimize(loaded.Records().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(SaveLog)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLog)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
