#pragma once

#include <string>

#include "platform/CFd.h"

// A run leaves its temporary entries under names that carry a random id of its own. The id is recorded
// in the runs folder ($XDG_STATE_HOME/zephyrcask/runs) with a lock held for as long as the run lives, so
// that a later run can tell what a run that was killed left behind from a person's own files that merely
// look alike: only the names of recorded runs whose lock is free are ever swept.
class CRunRecord
{
public:
    CRunRecord();
    ~CRunRecord();
    CRunRecord(const CRunRecord&) = delete;
    CRunRecord& operator=(const CRunRecord&) = delete;

    // Sixteen lower-case hexadecimal digits.
    const std::string& Id() const { return m_strId; }
    // Marks the run as having left nothing behind: its record goes when it ends.
    void LeftNothingBehind() { m_bLeftNothing = true; }

    // Whether text is an id as Id() makes them.
    static bool IsRunId(const std::string& text);

private:
    std::string m_strFolder;
    std::string m_strId;
    CFd m_lock;
    bool m_bLeftNothing = false;
};

// Whether id is recorded for a run that has ended: its leftovers are no one's to finish any more. No
// record at all is no run's.
bool RunHasEnded(const std::string& id);

// The folder the records are kept in.
std::string RunRecordsFolder();
