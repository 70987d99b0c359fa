#pragma once

#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/CFd.h"
#include "platform/CSystemCalls.h"

// What one backup with versions did to a copy: the entries it set aside among its versions, and those it
// created, kept beside its versions so that the copy as it was before the run can be told apart from
// what came with it (and the folders made only to hold a version from one that is a version). Each entry
// is written down before it is moved or made, one line at a time, and the run's end last: a run killed
// at any moment leaves a record whose every whole line is true but for its last entry, which may not
// have been moved or made yet, and a torn last line is never read.
class CVersionRecord
{
public:
    // An entry whose mode, owner or times a run changed, as they were before.
    struct CAttributes
    {
        std::string strPath;
        mode_t nMode = 0;
        uid_t nUid = 0;
        gid_t nGid = 0;
        timespec atime = {};
        timespec mtime = {};
    };
    // What a record says.
    struct CContent
    {
        std::vector<std::string> setAside; // paths as they were in the copy, in the order they were moved
        std::vector<std::string> created;  // paths in the copy, in the order they were made
        std::vector<CAttributes> attributes;
        std::vector<std::string> dropped;  // set-aside paths whose versions no time kept needs: removed
        bool bEnded = false;              // the run got to its end
        bool bSucceeded = false;          // and everything in it succeeded
        bool bFolded = false;             // kept only to undo it with the next run: the copy as it was after
                                          // it is no longer offered (thinned out by the keeping rule)
    };

    // Starts the record file name in the folder folderFd, through calls; 0 or errno.
    int Start(CSystemCalls& calls, int folderFd, const std::string& name);
    // Writes down an entry about to be made (relative: its path below the item); 0 or errno. Called from
    // any of the run's threads.
    int AddCreated(const std::string& relative);
    // The same for an entry about to be set aside among the versions.
    int AddSetAside(const std::string& relative);
    // The same for an entry whose mode, owner or times are about to change (before: as they are).
    int AddAttributes(const std::string& relative, const struct stat& before);
    // Writes down the run's end and flushes the record to the disk; 0 or errno.
    int End(bool succeeded);

    // Adds to the ended record name in folderFd that its run is folded into the next, and flushes it; 0 or
    // errno. One line appended: a kill leaves the record as it was or folded.
    static int MarkFolded(CSystemCalls& calls, int folderFd, const std::string& name);
    // Adds to it that the versions of the set-aside paths are to be removed, before they are; 0 or errno.
    static int MarkDropped(CSystemCalls& calls, int folderFd, const std::string& name,
                           const std::vector<std::string>& paths);
    // What a read keeps: everything, or all but the created paths (a first backup's are every entry of
    // the copy, and thinning needs them only of the runs it folds).
    enum class EParts
    {
        Whole,
        WithoutCreated
    };
    // Reads the record file name in folderFd a piece at a time, never holding its text whole; 0 or errno.
    static int Read(CSystemCalls& calls, int folderFd, const std::string& name, CContent* content,
                    EParts parts = EParts::Whole);
    // What the text of a record says.
    static CContent Parse(const std::string& text);

private:
    // Adds what one whole line says (without its line break) to content.
    static void ParseLine(std::string_view line, CContent* content, EParts parts);
    // Adds what each line of text that has its end says; returns where the rest, a line not ended, starts.
    static std::size_t ParseWholeLines(std::string_view text, CContent* content, EParts parts);
    int Append(const std::string& line);
    // Appends lines to the record name in folderFd and flushes it; 0 or errno.
    static int Amend(CSystemCalls& calls, int folderFd, const std::string& name, const std::string& lines);

    CSystemCalls* m_pCalls = nullptr;
    std::mutex m_mutex; // one line at a time, each whole
    CFd m_file;
};
