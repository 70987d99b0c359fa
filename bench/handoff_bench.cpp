// The hand-off to a worker that every copy from the window makes: how long the window waits beyond the
// operation itself. An operation that does nothing shows the overhead alone.
#include <benchmark/benchmark.h>

#include "controls/CCopyProgressDialog.h"

namespace {

void HandOffToTheWorker(benchmark::State& state)
{
    for (auto _ : state)
        RunWithProgressWindow(nullptr, [](CCopyMonitor&) {});
}
BENCHMARK(HandOffToTheWorker)->Unit(benchmark::kMillisecond);

} // namespace
