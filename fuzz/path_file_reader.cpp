// The whole start-up over a fuzzed path file: the folder it names, and every fallback when it is damaged.
#include "platform/CClock.h"
#include "platform/CStderrMessageBox.h"
#include "platform/FileSystem.h"
#include "store/CZephyrcaskDoc.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One temporary home for the whole fuzzing process: made on the first call, with its config
// folder, and reused by every input after it.
const std::string& Home()
{
    static const std::string home = [] {
        std::string pattern = "/tmp/zephyrcask-fuzz-XXXXXX";
        const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
        // Only the config folder is made here; the data folder is not.
        CreateFolderPath(home + "config/", 0700);
        return home;
    }();
    return home;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CSystemFolders folders{Home() + "config/", Home() + "data/"};
    // Each input replaces the path file with exactly its own bytes; trunc drops whatever the
    // previous input left.
    std::ofstream(folders.m_strPathFileFolder + "ZCPath.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ostringstream quiet;
    CStderrMessageBox messages(quiet);
    CSystemClock clock;
    CZephyrcaskDoc doc(messages, clock, folders);
    // Start-up reads the path file just written.
    doc.OnNewDocument();
    return 0;
}
