/*
 * Loads the fuzzer's bytes as a data file through the document's Serialize, messages going to a
 * discarded stream; the data-file error thrown on damaged input is caught and ignored.
 */
#include "FuzzSupport.h"
#include "platform/CClock.h"
#include "platform/CStderrMessageBox.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream quiet;
    CStderrMessageBox messages(quiet);
    CSystemClock clock;
    CZephyrcaskDoc doc(messages, clock, {});
    CArchive archive = ArchiveOver(data, size);
    try {
        doc.Serialize(archive);
    } catch (const CDataFileError&) {
    }
    return 0;
}
