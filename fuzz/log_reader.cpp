/*
 * Reads the fuzzer's bytes as backup log records, catching and ignoring the data-file error thrown
 * for damaged input.
 */
#include "FuzzSupport.h"
#include "store/CBackupLog.h"
#include "store/CDataFileError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CBackupLog log;
    CArchive archive = ArchiveOver(data, size);
    try {
        log.ReadRecords(archive);
    } catch (const CDataFileError&) {
    }
    return 0;
}
