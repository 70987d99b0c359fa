/*
 * Tests drive CItemRun through CTestRunHost, a host that records what each run does: stage changes
 * and progress go into one trace, questions are answered from standing flags or a queue, and
 * reports, log failures and per-row outcomes are kept for checking. Each ItemRunTest builds a
 * CZephyrcaskDoc from a scripted message box and a fixed clock, and gives it a temp folder to work
 * in. A test lays out files, adds rows to the host, calls Backup or Restore, then compares what is
 * on disk and what the host saw. Host state carries over between runs in one test unless Forget
 * clears part of it or a fresh host is used.
 */
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CItemRun.h"
#include "engine/ItemProblemText.h"
#include "engine/PlanText.h"
#include "store/CZephyrcaskDoc.h"
#include "engine/CVersionRun.h"
#include "engine/VersionHistory.h"
#include "engine/VersionStamp.h"
#include "support/CFixedClock.h"
#include "support/CRecordingMonitor.h"
#include "support/CScriptedMessageBox.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeListing.h"

namespace {

// Maps each ERunStage to the word the trace records. Ready breaks out to the final return, so it
// and any value not listed in the switch both read "Ready".
const char* StageName(ERunStage stage)
{
    switch (stage) {
    case ERunStage::Copying:
        return "Copying";
    case ERunStage::Saving:
        return "Saving";
    case ERunStage::Finished:
        return "Finished";
    case ERunStage::Cancelled:
        return "Cancelled";
    case ERunStage::Ready:
        break;
    }
    return "Ready";
}

// What the run told about an item, as values: why, the item's source, and its problems in the words the
// log keeps.
struct CTold
{
    ERunReason reason;
    std::string strSource;
    std::vector<std::string> problems;

    // The defaulted comparison checks all three fields memberwise, so a CTold only matches when
    // its problems are the same lines in the same order.
    bool operator==(const CTold&) const = default;
};

// Lets gtest print a CTold in failure messages. The reason appears as its underlying integer,
// followed by the source and each problem quoted.
void PrintTo(const CTold& told, std::ostream* out)
{
    *out << "{reason " << static_cast<int>(told.reason) << ", \"" << told.strSource << "\"";
    for (const std::string& problem : told.problems)
        *out << ", \"" << problem << "\"";
    *out << "}";
}

// A host as the run sees it: whether a profile is open, a progress bar, the answers to its questions, and
// a trace of what the run did. The rows are the test's, given to the run.
class CTestRunHost final : public CRunHost
{
public:
    // Tests set this flag to false to check that a run reports NoProfileOpen.
    bool HasOpenProfile() const override { return m_bProfileOpen; }
    // Each stage change is appended to the trace as "stage <word>", in call order among the
    // progress lines, and tests compare the whole sequence.
    void SetStage(ERunStage stage) override { m_trace.push_back(std::string("stage ") + StageName(stage)); }
    // Keeps the last position and total so tests can check that the bar ends full. Each call also
    // goes into the trace, for example "progress 1/2".
    void SetProgress(int position, int total) override
    {
        m_nPosition = position;
        m_nUpper = total;
        m_trace.push_back("progress " + std::to_string(position) + "/" + std::to_string(total));
    }
    // Another kind in the way and a missing folder have standing answers; every other question takes the
    // next queued one, and fails the test when there is none.
    bool Ask(const CRunQuestion& question) override
    {
        // Every question is recorded before it is answered, the standing ones included, so Asked()
        // also lists ReplaceKind and CreateFolder.
        m_questions.push_back(question);
        // The plan is walked only when the question carries a walker and the test set
        // m_bReadDetails. The text replaces any earlier details.
        if (question.walkPlan && m_bReadDetails) {
            CPlanText plan;
            question.walkPlan(plan);
            m_strDetails = plan.Text();
        }
        // An entry of another kind at the to path is answered by m_bReplace, which is yes unless a
        // test turns it off.
        if (question.question == EQuestion::ReplaceKind)
            return m_bReplace;
        // A missing folder is answered by m_bCreateFolders, which tests turn off to keep a run
        // from making folders on the wrong disk.
        if (question.question == EQuestion::CreateFolder)
            return m_bCreateFolders;
        // With nothing queued the question is a test failure, and No is returned so the run can
        // still go on and be checked further.
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question " << static_cast<int>(question.question);
            return false;
        }
        // Queued answers are used front first, in the order the run asks. In a restore, {true,
        // false} answers RestoreWarning yes and then EmptyFolder no.
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // Whole reports are kept so tests can check fields such as kind, overlap, nErrorCount and
    // strFolder; Told() reduces them to values.
    void Tell(const CRunReport& report) override { m_reports.push_back(report); }
    void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) override
    {
        // The log record goes into the trace so its place among the stage lines can be checked.
        // The failures are replaced on each call, so only the latest run's list remains.
        m_trace.push_back(kind == ERunKind::Backup ? "log B" : "log R");
        m_failures = failures;
    }
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override
    {
        CRecordingMonitor monitor;
        // m_nOperations counts file operations across every run of this host. Only the operation
        // whose zero-based index equals m_nCancelAtOperation gets a cancelling monitor; the
        // default of -1 never matches, and a value of 1 cancels the second operation.
        monitor.m_bCancel = m_nOperations++ == m_nCancelAtOperation; // the person clicks Cancel
        // The operation runs inside this call with the recording monitor, so the cancel flag is
        // already set when it starts.
        operation(monitor);
    }
    void OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts&) override
    {
        // Outcomes are kept as (row, outcome) pairs in the order the run reports them; the counts
        // are ignored.
        m_outcomes.emplace_back(row, outcome);
    }

    // Backup and Restore build a new CItemRun for each call, so rows and settings changed between
    // runs take effect on the next one.
    void Backup(CZephyrcaskDoc& doc) { Run(doc).RunBackup(); }
    void Restore(CZephyrcaskDoc& doc) { Run(doc).RunRestore(); }
    CItemRun Run(CZephyrcaskDoc& doc)
    {
        // The run gets this host, the doc and the host's current rows.
        CItemRun run(*this, doc, m_rows);
        run.SetUseTrash(m_bUseTrash);
        // Keeping versions uses a default-constructed CKeepingRule. nullopt means the run keeps no
        // versions.
        run.SetKeepVersions(m_bKeepVersions ? std::optional(CKeepingRule{}) : std::nullopt);
        return run;
    }
    // The questions asked, by what they asked.
    std::vector<EQuestion> Asked() const
    {
        std::vector<EQuestion> asked;
        for (const CRunQuestion& question : m_questions)
            asked.push_back(question.question);
        return asked;
    }
    std::vector<CTold> Told() const
    {
        // Each report becomes a CTold, with the problem words taken from ItemProblemLines, the
        // same words the log keeps.
        std::vector<CTold> told;
        for (const CRunReport& report : m_reports)
            told.push_back({report.reason, report.strSource, ItemProblemLines(report)});
        return told;
    }
    // Only the questions, reports and outcomes are cleared. The trace, the failures, the queued
    // answers and the operation count stay, so a test that runs again looks at the end of the
    // trace or refills m_answers.
    void Forget()
    {
        m_questions.clear();
        m_reports.clear();
        m_outcomes.clear();
    }

    // The rows every run built by Run() is given, each a source, a destination and an item kind.
    std::vector<CProfileItem> m_rows;
    bool m_bProfileOpen = true;
    bool m_bUseTrash = false;
    bool m_bKeepVersions = false;
    bool m_bReadDetails = false;
    std::string m_strDetails;
    // -1 until the run first sets progress, so a run that never reports progress is visible.
    int m_nPosition = -1;
    // Overwritten by the first SetProgress call; the starting value only matters if the run never
    // calls it.
    int m_nUpper = 100;
    std::vector<std::string> m_trace;
    std::deque<bool> m_answers;
    std::vector<CRunQuestion> m_questions;
    std::vector<CRunReport> m_reports;
    // Holds the list from the latest log record only.
    std::vector<CItemFailure> m_failures; // what the run handed the log
    bool m_bCreateFolders = true;
    int m_nOperations = 0;
    // Compared with m_nOperations; -1 means no operation is cancelled.
    int m_nCancelAtOperation = -1;
    std::vector<std::pair<int, EItemOutcome>> m_outcomes;
    bool m_bReplace = true;
};

// Returns the text before the last slash; for example "/tmp/x/out3/item" gives "/tmp/x/out3". A
// path with no slash comes back whole, because rfind gives npos and substr(0, npos) keeps
// everything.
std::string ParentFolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

class ItemRunTest : public ::testing::Test
{
protected:
    // The doc is built from m_messages and m_clock. These are declared before m_doc, so they are
    // constructed before it uses them.
    ItemRunTest() : m_doc(m_messages, m_clock, {}) {}

    // Every row is added as EItemKind::File, even for folder sources. The counts in these tests
    // still show folder sources counted as folders.
    void AddRow(const std::string& source, const std::string& destination)
    {
        m_host.m_rows.push_back({source, destination, EItemKind::File});
    }
    void Backup() { m_host.Backup(m_doc); }
    void Restore() { m_host.Restore(m_doc); }
    // The last-run counts as "files/folders".
    std::string Counts() const { return m_doc.m_strLastRunFiles + "/" + m_doc.m_strLastRunFolders; }

    CTempDir m_dir;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    CZephyrcaskDoc m_doc;
    CTestRunHost m_host;
};

} // namespace

// One item makes a total of two steps. Progress is set before each stage change, and the log is
// written after Finished and before the return to Ready.
TEST_F(ItemRunTest, BackupOfOneFileStepsThroughTheStatusWordsAndLogsIt)
{
    AddRow(m_dir.CreateFile("a.txt", "a"), m_dir.Path("save/a.txt"));
    Backup();
    EXPECT_EQ(m_host.m_trace,
              (std::vector<std::string>{"progress 0/2", "stage Copying", "progress 1/2", "stage Saving",
                                        "progress 2/2", "stage Finished", "log B", "stage Ready"}));
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/a.txt")), "a");
    // A run with nothing wrong tells the host nothing.
    EXPECT_TRUE(m_host.m_reports.empty());
}

TEST_F(ItemRunTest, ProgressBarEndsFullForAnyNumberOfItems)
{
    // Each count gets a fresh host, while all of them share m_doc. The last-run file count is
    // therefore the one from the latest run.
    for (const int items : {1, 3, 51, 120}) {
        CTestRunHost host;
        for (int i = 0; i < items; ++i)
            host.m_rows.push_back({m_dir.CreateFile("in/" + std::to_string(i), "x"),
                                   m_dir.Path("out/" + std::to_string(i)), EItemKind::File});
        host.Backup(m_doc);
        // The bar must end exactly at its total whatever the number of items.
        EXPECT_EQ(host.m_nPosition, host.m_nUpper) << items << " items";
        EXPECT_EQ(m_doc.m_strLastRunFiles, std::to_string(items));
    }
}

// Three rows make a total of six steps: a folder, a missing file, then a file.
TEST_F(ItemRunTest, MissingSourceIsReportedSkippedAndNotCounted)
{
    AddRow(m_dir.CreateDir("Letters"), m_dir.Path("save/Letters"));
    AddRow(m_dir.Path("gone.txt"), m_dir.Path("save/gone.txt"));
    AddRow(m_dir.CreateFile("b.txt", "b"), m_dir.Path("save/b.txt"));
    Backup();
    EXPECT_EQ(m_host.Told(), (std::vector<CTold>{{ERunReason::SourceNotFound, m_dir.Path("gone.txt"),
                                                 {"Cannot find " + m_dir.Path("gone.txt") + "."}}}));
    // The folder counts as one folder and b.txt as one file. The missing row counts as neither.
    EXPECT_EQ(Counts(), "1/1");
    // The missing row's two steps are never taken, so the bar stops at 4 of 6.
    EXPECT_EQ(m_host.m_nPosition, 4) << "the missing item's two steps are missing";
    EXPECT_EQ(m_host.m_outcomes,
              (std::vector<std::pair<int, EItemOutcome>>{
                  {0, EItemOutcome::Copied}, {1, EItemOutcome::NotFound}, {2, EItemOutcome::Copied}}));
    // The failures handed to the log carry the same problem words as the report.
    EXPECT_EQ(m_host.m_failures, (std::vector<CItemFailure>{{m_dir.Path("gone.txt"),
                                                            {"Cannot find " + m_dir.Path("gone.txt") + "."}}}))
        << "the log tells this run from a good one";
}

// Each case uses its own host, so only that case's report is seen.
TEST_F(ItemRunTest, RunsThatCannotStartSayWhyAndChangeNothing)
{
    const struct
    {
        const char* name;
        bool hasRow;
        bool profileOpen;
        ERunReason reason;
    } cases[] = {
        {"empty list, no profile", false, false, ERunReason::EmptyProfile},
        {"empty list", false, true, ERunReason::EmptyProfile},
        {"no profile opened", true, false, ERunReason::NoProfileOpen},
    };
    // The first case shows that an empty list is reported as empty even when no profile is open.
    for (const auto& c : cases) {
        CTestRunHost host;
        if (c.hasRow)
            host.m_rows.push_back({m_dir.CreateFile("a", "a"), m_dir.Path("never/a"), EItemKind::File});
        host.m_bProfileOpen = c.profileOpen;
        host.Backup(m_doc);
        ASSERT_EQ(host.m_reports.size(), 1u) << c.name;
        EXPECT_EQ(host.m_reports[0].reason, c.reason) << c.name;
        EXPECT_EQ(host.m_reports[0].kind, ERunKind::Backup) << c.name;
        // The trace holds only the first progress call: a total of 2 with one row, 0 with none,
        // and no stage lines, so the run never started.
        EXPECT_EQ(host.m_trace, std::vector<std::string>{"progress 0/" + std::to_string(c.hasRow ? 2 : 0)}) << c.name;
        EXPECT_FALSE(FileExists(m_dir.Path("never"))) << c.name;
    }
}

// A restore asks its warning before doing anything. On No there is no report and not even a
// progress line.
TEST_F(ItemRunTest, RestoreAsksFirstAndDoesNothingOnNo)
{
    AddRow(m_dir.CreateFile("copy.txt", "backed up"), m_dir.CreateFile("original.txt", "edited since"));
    m_host.m_answers = {false};
    Restore();
    ASSERT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::RestoreWarning});
    EXPECT_EQ(m_host.m_questions[0].kind, ERunKind::Restore);
    // Off because m_bUseTrash is false by default.
    EXPECT_FALSE(m_host.m_questions[0].bToTrash) << "what it replaces is deleted for good, and the warning says so";
    EXPECT_TRUE(m_host.m_reports.empty());
    EXPECT_TRUE(m_host.m_trace.empty());
    EXPECT_EQ(ReadWholeFile(m_dir.Path("original.txt")), "edited since");
}

// The restore makes the original match the backup, so "new since" is removed.
TEST_F(ItemRunTest, RestoreOverwritesOriginalsThenNeedsTheProfileOpenedAgain)
{
    m_dir.CreateFile("backup/Letters/a", "a as backed up");
    m_dir.CreateFile("Letters/a", "a edited");
    m_dir.CreateFile("Letters/new since", "lost by design");
    AddRow(m_dir.Path("backup/Letters"), m_dir.Path("Letters"));
    m_host.m_answers = {true};
    Restore();
    EXPECT_EQ(ListTree(m_dir.Path("Letters")), ListTree(m_dir.Path("backup/Letters")));
    ASSERT_GE(m_host.m_trace.size(), 2u);
    // A restore ends on Finished followed by its log record, with no Ready after it.
    EXPECT_EQ(m_host.m_trace[m_host.m_trace.size() - 2], "stage Finished") << "\"Successful\" stays: no Ready after";
    EXPECT_EQ(m_host.m_trace.back(), "log R");
    // The one row is a folder, so the counts are no files and one folder.
    EXPECT_EQ(Counts(), "0/1");

    // Its page has no profile open until one is opened again.
    m_host.m_bProfileOpen = false;
    // Forget was not called, so the new warning is added to the earlier one and Asked() lists two.
    m_host.m_answers = {true};
    Restore();
    EXPECT_EQ(m_host.Asked(), (std::vector<EQuestion>{EQuestion::RestoreWarning, EQuestion::RestoreWarning}));
    ASSERT_EQ(m_host.m_reports.size(), 1u);
    EXPECT_EQ(m_host.m_reports[0].reason, ERunReason::NoProfileOpen);
    EXPECT_EQ(m_host.m_reports[0].kind, ERunKind::Restore);
}

// The warning is asked even with an empty list and no profile open. Once it is answered, the empty
// list is reported rather than the missing profile.
TEST_F(ItemRunTest, RestoreOfAnEmptyListAsksBeforeSayingItIsEmpty)
{
    m_host.m_bProfileOpen = false;
    m_host.m_answers = {true};
    Restore();
    EXPECT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::RestoreWarning});
    ASSERT_EQ(m_host.m_reports.size(), 1u);
    EXPECT_EQ(m_host.m_reports[0].reason, ERunReason::EmptyProfile);
}

// A file already sits where the folder's copy goes. The standing yes to ReplaceKind lets the
// folder take its place.
TEST_F(ItemRunTest, FolderReplacesAFileInItsPlace)
{
    AddRow(m_dir.CreateDir("Photos"), m_dir.Path("save/Photos"));
    m_dir.CreateFile("Photos/p.jpg", "jpeg");
    m_dir.CreateFile("save/Photos", "a file in the folder's place");
    Backup();
    EXPECT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::ReplaceKind})
        << "a folder replaces a file only when the person says so";
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/Photos/p.jpg")), "jpeg");
    EXPECT_EQ(Counts(), "0/1");
}

// Rows 2 and 3 both copy the second source. Row 2 has the same to path as row 0, and row 3's to
// path lies inside row 1's.
TEST_F(ItemRunTest, LaterItemSharingACopyIsRefusedBothWaysAndTheEarlierOneKeepsItsData)
{
    const std::string first = m_dir.CreateFile("one/report", "first");
    const std::string second = m_dir.CreateFile("two/report", "second");
    const std::string letters = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/a", "a");
    // An older version let these into one profile: the same to path, and a copy inside another copy.
    const std::vector<std::pair<std::string, std::string>> items{{first, m_dir.Path("save/report")},
                                                                 {letters, m_dir.Path("save/L")},
                                                                 {second, m_dir.Path("save/report")},
                                                                 {second, m_dir.Path("save/L/report")}};
    for (const auto& [from, to] : items)
        AddRow(from, to);
    Backup();
    // The refused row never wrote, so row 0's data stays.
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/report")), "first");
    EXPECT_EQ(ListFolder(m_dir.Path("save/L")), "a");
    EXPECT_EQ(Counts(), "1/1");
    // Refused rows still complete their share of the bar.
    EXPECT_EQ(m_host.m_nPosition, m_host.m_nUpper);
    EXPECT_EQ(m_host.m_outcomes, (std::vector<std::pair<int, EItemOutcome>>{{0, EItemOutcome::Copied},
                                                                            {1, EItemOutcome::Copied},
                                                                            {2, EItemOutcome::Refused},
                                                                            {3, EItemOutcome::Refused}}));
    EXPECT_EQ(m_host.Told(),
              (std::vector<CTold>{{ERunReason::SharedCopy,
                                   second,
                                   {"The earlier item " + first + " already copies to " + m_dir.Path("save/report") +
                                    "; one copy would overwrite the other."}},
                                  {ERunReason::SharedCopy,
                                   second,
                                   {"The earlier item " + letters + " already copies to " + m_dir.Path("save/L") +
                                    "; one copy would overwrite the other."}}}));

    // The restore rows hold the paths the other way round; the earlier item's original gets its own data.
    m_dir.CreateFile("one/report", "first, edited");
    // Both sources are edited so that the check can tell whether a restore wrote each original.
    m_dir.CreateFile("two/report", "second, edited");
    m_host.m_rows.clear();
    for (const auto& [from, to] : items)
        AddRow(to, from);
    // Clears the backup's reports and outcomes so Told() holds only the restore's. The trace and
    // failures stay.
    m_host.Forget();
    m_host.m_answers = {true};
    Restore();
    // Row 0 restores save/report onto its own original. Row 2 would write the same save/report
    // onto the second original and is refused, so that original keeps its edit.
    EXPECT_EQ(ReadWholeFile(first), "first");
    EXPECT_EQ(ReadWholeFile(second), "second, edited");
    // Two refusals again, one for each of the refused rows.
    ASSERT_EQ(m_host.m_reports.size(), 2u);
    EXPECT_EQ(m_host.Told()[0], (CTold{ERunReason::SharedCopy,
                                       m_dir.Path("save/report"),
                                       {"The earlier item " + first + " already copies to " +
                                        m_dir.Path("save/report") + "; one copy would overwrite the other."}}));
    EXPECT_EQ(Counts(), "1/1");
}

// keep is created once and must survive every case.
TEST_F(ItemRunTest, OverlappingItemIsRefusedBeforeAnythingIsTouched)
{
    m_dir.CreateFile("data/keep", "keep");
    const struct
    {
        std::string source;
        std::string destination;
        EOverlap overlap;
        std::string reason;
    } cases[] = {
        {m_dir.Path("data"), m_dir.Path("data/backup/data"), EOverlap::DestinationInsideSource,
         "Its copy would lie inside the original."},
        {m_dir.Path("data/keep"), m_dir.Path("data"), EOverlap::SourceInsideDestination,
         "The original lies inside the place of its copy."},
        {m_dir.Path("data/keep"), m_dir.Path("data/keep"), EOverlap::Same, "Its copy would be the original itself."},
    };
    // One profile each: in one profile, these to paths would also nest with one another.
    for (const auto& c : cases) {
        // Each case replaces all the rows with one, so the earlier case's row is not run again.
        m_host.m_rows = {{c.source, c.destination, EItemKind::File}};
        m_host.Forget();
        Backup();
        EXPECT_EQ(m_host.Told(), (std::vector<CTold>{{ERunReason::Overlap, c.source, {c.reason}}}));
        ASSERT_EQ(m_host.m_reports.size(), 1u);
        EXPECT_EQ(m_host.m_reports[0].overlap, c.overlap);
        // Nothing was written inside data, not even the backup folder of the first case.
        EXPECT_EQ(ListFolder(m_dir.Path("data")), "keep");
        EXPECT_EQ(Counts(), "0/0");
        // The refused row still takes the bar to its end.
        EXPECT_EQ(m_host.m_nPosition, m_host.m_nUpper);
    }
}

TEST_F(ItemRunTest, FailedCopyIsReportedNotCountedAndTheRunGoesOn)
{
    const std::string locked = m_dir.CreateDir("locked");
    m_dir.CreateFile("locked/a", "old a");
    AddRow(m_dir.CreateFile("a", "new a", 99), locked + "/a");
    AddRow(m_dir.CreateFile("b", "b"), m_dir.Path("open/b"));
    // CReadOnlyFolder makes locked unwritable. When that is not possible, WhyNot gives the reason
    // and the test is skipped.
    CReadOnlyFolder readOnly(locked);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    // The first row fails on the locked folder and the second row is still copied.
    Backup();
    EXPECT_EQ(m_host.Told(), (std::vector<CTold>{{ERunReason::CopyFailed, m_dir.Path("a"),
                                                 {"Access to " + locked + "/a was denied."}}}));
    ASSERT_EQ(m_host.m_reports.size(), 1u);
    // The report counts one error for the failed row.
    EXPECT_EQ(m_host.m_reports[0].nErrorCount, 1);
    // The failed copy leaves the old file as it was.
    EXPECT_EQ(ReadWholeFile(locked + "/a"), "old a");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("open/b")), "b");
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(m_host.m_failures,
              (std::vector<CItemFailure>{{m_dir.Path("a"), {"Access to " + locked + "/a was denied."}}}));
}

// The source is an empty folder while its copy still holds a file.
TEST_F(ItemRunTest, EmptySourceFolderEmptiesItsCopyOnlyWhenTheUserSaysSo)
{
    const std::string source = m_dir.CreateDir("mnt/usb");
    m_dir.CreateFile("save/usb/photo", "only copy left");
    AddRow(source, m_dir.Path("save/usb"));
    m_host.m_answers = {false};
    // On No the copy keeps its file, the row is Skipped and nothing is counted.
    Backup();
    ASSERT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::EmptyFolder});
    EXPECT_EQ(m_host.m_questions[0].kind, ERunKind::Backup);
    EXPECT_EQ(m_host.m_questions[0].strSource, source);
    EXPECT_EQ(m_host.m_questions[0].strDestination, m_dir.Path("save/usb"));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/usb/photo")), "only copy left");
    EXPECT_EQ(m_host.m_outcomes.back().second, EItemOutcome::Skipped);
    EXPECT_EQ(Counts(), "0/0");

    // The same host is reused, so the queue must be refilled. On Yes the copy is emptied and
    // counted as one folder.
    m_host.m_answers = {true};
    Backup();
    EXPECT_EQ(ListFolder(m_dir.Path("save/usb")), "");
    EXPECT_EQ(Counts(), "0/1");
}

// An empty copy restored over an original that holds a file.
TEST_F(ItemRunTest, EmptyCopyAsksBeforeARestoreEmptiesTheOriginal)
{
    const std::string copy = m_dir.CreateDir("mnt/usb/Letters");
    const std::string original = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/only here", "precious");
    AddRow(copy, original);
    // Yes to the restore warning, then No to emptying the original.
    m_host.m_answers = {true, false};
    Restore();
    ASSERT_EQ(m_host.Asked(), (std::vector<EQuestion>{EQuestion::RestoreWarning, EQuestion::EmptyFolder}));
    EXPECT_EQ(m_host.m_questions[1].kind, ERunKind::Restore);
    EXPECT_EQ(m_host.m_questions[1].strSource, copy);
    EXPECT_EQ(m_host.m_questions[1].strDestination, original);
    EXPECT_EQ(ReadWholeFile(m_dir.Path("Letters/only here")), "precious");
    EXPECT_EQ(Counts(), "0/0");
}

// Each row's root is a link: one to a folder, one to a file, one broken, and one to-path link that
// points to another folder.
TEST_F(ItemRunTest, LinksAtAnItemsRootsAreFollowedAndABrokenOneIsAMissingSource)
{
    m_dir.CreateFile("real/Letters/a", "a");
    m_dir.CreateFile("real/note", "note");
    ::symlink(m_dir.Path("real/Letters").c_str(), m_dir.Path("Letters").c_str());
    ::symlink(m_dir.Path("real/note").c_str(), m_dir.Path("note").c_str());
    // The folder moved to a drive that is not mounted; a link was left behind.
    ::symlink(m_dir.Path("unmounted/Photos").c_str(), m_dir.Path("Photos").c_str());
    m_dir.CreateFile("save/Photos/only copy", "precious");
    // The copy moved to another drive, with a link in its old place.
    m_dir.CreateFile("other drive/Music/old", "old");
    ::symlink(m_dir.Path("other drive/Music").c_str(), m_dir.Path("save/Music").c_str());
    m_dir.CreateFile("Music/song", "la");
    AddRow(m_dir.Path("Letters"), m_dir.Path("save/Letters"));
    AddRow(m_dir.Path("note"), m_dir.Path("save/note"));
    AddRow(m_dir.Path("Photos"), m_dir.Path("save/Photos"));
    AddRow(m_dir.Path("Music"), m_dir.Path("save/Music"));
    // Letters and Music count as folders and note as a file. Photos is missing, which gives the
    // counts 1/2.
    Backup();

    EXPECT_EQ(ListTree(m_dir.Path("save/Letters")), ListTree(m_dir.Path("real/Letters")));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/note")), "note");
    EXPECT_EQ(m_host.Told(), (std::vector<CTold>{{ERunReason::SourceNotFound, m_dir.Path("Photos"),
                                                 {"Cannot find " + m_dir.Path("Photos") + "."}}}));
    // A broken source link counts as a missing source, so its copy is left untouched.
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/Photos/only copy")), "precious");
    struct stat st = {};
    ::lstat(m_dir.Path("save/Music").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link to the copy stays";
    // The to-path link is followed. Its target now matches Music: old is gone and song is there.
    EXPECT_EQ(ListFolder(m_dir.Path("other drive/Music")), "song");
    EXPECT_EQ(Counts(), "1/2");
}

TEST_F(ItemRunTest, AnEntryOfAnotherKindAtTheToPathIsReplacedOnlyWhenThePersonSaysSo)
{
    const std::string file = m_dir.CreateFile("note", "note");
    const std::string folder = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/a", "a");
    const struct
    {
        const char* name;
        std::string source;
        std::function<void(const std::string&)> occupy;
        ERootKind sourceKind;
        ERootKind inTheWay; // what the entry at the to path counts as
    } cases[] = {
        {"file over a folder", file,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()) + "/x", "x"); },
         ERootKind::File, ERootKind::Folder},
        {"folder over a file", folder,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()), "x"); }, ERootKind::Folder,
         ERootKind::File},
        {"folder over a link to a file", folder, [&](const std::string& at) { ::symlink(file.c_str(), at.c_str()); },
         ERootKind::Folder, ERootKind::File},
        {"file over a broken link", file, [](const std::string& at) { ::symlink("/nonexistent", at.c_str()); },
         ERootKind::File, ERootKind::BrokenLink},
    };
    // Each run gets its own folder. n++ names the destination, and n - 1 creates that same folder,
    // so the first case uses out0 and then out1.
    int n = 0;
    for (const auto& c : cases) {
        for (const bool replace : {false, true}) {
            const std::string destination = m_dir.Path("out" + std::to_string(n++) + "/item");
            m_dir.CreateDir("out" + std::to_string(n - 1));
            // Occupies the to path with the entry of the other kind before taking the before
            // listing.
            c.occupy(destination);
            const std::string before = ListTree(ParentFolderOf(destination));
            CTestRunHost host;
            host.m_rows.push_back({c.source, destination, EItemKind::File});
            host.m_bReplace = replace;
            host.Backup(m_doc);
            ASSERT_EQ(host.Asked(), std::vector<EQuestion>{EQuestion::ReplaceKind}) << c.name;
            // The clash gives both kinds. A link to a file counts as a File, and a link to nowhere
            // as a BrokenLink.
            EXPECT_EQ(host.m_questions[0].clash, (CKindClash{c.source, c.sourceKind, destination, c.inTheWay}))
                << c.name;
            EXPECT_EQ(host.m_outcomes[0].second, replace ? EItemOutcome::Copied : EItemOutcome::Refused) << c.name;
            // On No the parent folder is left exactly as it was.
            if (!replace)
                EXPECT_EQ(ListTree(ParentFolderOf(destination)), before) << c.name << ": No leaves it";
            else if (c.source == file)
                EXPECT_EQ(ReadWholeFile(destination), "note") << c.name;
            else
                EXPECT_EQ(ListTree(destination), ListTree(folder)) << c.name;
        }
    }
    // Checked after every case: replacing the link to note never wrote through it.
    EXPECT_EQ(ReadWholeFile(file), "note") << "a link in the way is replaced, not followed";
}

// The warning's details list what the restore then changes, and every original it replaces or removes
// goes to the Trash, from where putting it back gives the bytes that were there.
TEST_F(ItemRunTest, RestoreMovesWhatItReplacesOrRemovesToTheTrashFromWhereItCanBePutBack)
{
    const CScopedEnv dataHome("XDG_DATA_HOME", m_dir.Path("data"));
    const std::string trash = m_dir.Path("data/Trash");
    // Of one size, so their times must tell them apart.
    m_dir.CreateFile("backup/Letters/a", "a as backed up", 1000000000);
    m_dir.CreateFile("backup/Letters/sub/b", "b");
    m_dir.CreateFile("Letters/a", "a edited since", 1100000000);
    m_dir.CreateFile("Letters/new since", "written after the backup");
    m_dir.CreateFile("Letters/new folder/x", "x");
    // sub already exists in the original, so only b is created inside it.
    m_dir.CreateDir("Letters/sub");
    const std::string letters = m_dir.Path("Letters");
    AddRow(m_dir.Path("backup/Letters"), letters);
    m_host.m_bUseTrash = true;
    m_host.m_bReadDetails = true;
    m_host.m_answers = {true};
    Restore();

    EXPECT_EQ(ListTree(letters), ListTree(m_dir.Path("backup/Letters")));
    ASSERT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::RestoreWarning});
    EXPECT_TRUE(m_host.m_questions[0].bToTrash);
    // The counts line and one line for each change, listed in path order: a is replaced, the new
    // folder and new since are removed, and sub/b is created.
    EXPECT_EQ(m_host.m_strDetails, m_dir.Path("backup/Letters") + " -> " + letters +
                                       "\n  1 file to create, 1 to replace, 0 to keep, 2 to remove; 0.0 MiB to write"
                                       "\n  replaced      " +
                                       letters +
                                       "/a"
                                       "\n  removed       " +
                                       letters +
                                       "/new folder"
                                       "\n  removed       " +
                                       letters +
                                       "/new since"
                                       "\n  created       " +
                                       letters + "/sub/b\n");
    // Only what was replaced or removed went to the Trash; sub/b was created, so it did not.
    EXPECT_EQ(ListFolder(trash + "/files"), "a new folder new since");
    // The info file's Path is percent-encoded, with the space written as %20.
    EXPECT_NE(ReadWholeFile(trash + "/info/new folder.trashinfo").find("\nPath=" + letters + "/new%20folder\n"),
              std::string::npos);
    EXPECT_NE(ReadWholeFile(trash + "/info/a.trashinfo").find("\nPath=" + letters + "/a\n"), std::string::npos);
    // A trashed folder also gets an entry in directorysizes.
    EXPECT_NE(ReadWholeFile(trash + "/directorysizes").find(" new%20folder\n"), std::string::npos);
    // Put back, as a file manager does it: renamed to the path its info file names.
    ASSERT_EQ(::rename((trash + "/files/new since").c_str(), (letters + "/new since").c_str()), 0);
    ASSERT_EQ(::rename((trash + "/files/a").c_str(), (letters + "/a").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(letters + "/new since"), "written after the backup");
    EXPECT_EQ(ReadWholeFile(letters + "/a"), "a edited since");
    // A removed folder went to the Trash whole, with what it held.
    EXPECT_EQ(ReadWholeFile(trash + "/files/new folder/x"), "x");
}

// A whole home folder restored: the Trash inside it is where the run puts what it replaces, so it is
// neither trashed again, nor written over with the Trash the backup holds, nor removed with a folder
// that holds it.
TEST_F(ItemRunTest, RestoringAHomeFolderLeavesItsOwnTrashAlone)
{
    const struct
    {
        const char* name;
        const char* backedUp; // what the backup holds besides the notes
    } cases[] = {
        {"the backup holds the Trash as it was", ".local/share/Trash/files/old"},
        {"the backup holds no .local at all", "other/file"},
    };
    // Each case uses its own folder named after it, so the two homes do not meet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = m_dir.CreateDir(std::string(c.name) + "/home");
        const std::string backup = m_dir.Path(std::string(c.name) + "/backup");
        const CScopedEnv dataHome("XDG_DATA_HOME", home + "/.local/share");
        const std::string trash = home + "/.local/share/Trash";
        // Of one size, so their times must tell them apart.
        m_dir.CreateFile(std::string(c.name) + "/backup/notes", "as backed up", 1000000000);
        // In the first case the backup holds an entry inside the home's own Trash.
        m_dir.CreateFile(std::string(c.name) + "/backup/" + c.backedUp, "backed up");
        m_dir.CreateFile(std::string(c.name) + "/home/notes", "edited since", 1100000000);
        m_dir.CreateFile(std::string(c.name) + "/home/.local/share/Trash/files/thrown away", "thrown away since");
        m_dir.CreateFile(std::string(c.name) + "/home/.local/share/Trash/info/thrown away.trashinfo",
                         "[Trash Info]\nPath=/x\n");
        m_host.m_rows.clear();
        AddRow(backup, home);
        m_host.m_bUseTrash = true;
        m_host.m_answers = {true};
        Restore();

        ASSERT_FALSE(m_host.m_outcomes.empty());
        EXPECT_EQ(m_host.m_outcomes.back().second, EItemOutcome::Copied);
        EXPECT_EQ(ReadWholeFile(home + "/notes"), "as backed up");
        // The Trash holds only the replaced notes and what was already in it. No file from the
        // backup's Trash is written there, and the Trash is not moved into itself.
        EXPECT_EQ(ListFolder(trash + "/files"), "notes thrown away");
        EXPECT_EQ(ReadWholeFile(trash + "/files/notes"), "edited since");
        EXPECT_EQ(ReadWholeFile(trash + "/files/thrown away"), "thrown away since");
    }
}

TEST_F(ItemRunTest, WithoutATrashOnTheDriveARunAsksBeforeDeletingForGood)
{
    // A file where the home trash would be: no trash can be made on this drive.
    m_dir.CreateFile("not a folder", "");
    // XDG_DATA_HOME lies below a file, so no Trash can be made.
    const CScopedEnv dataHome("XDG_DATA_HOME", m_dir.Path("not a folder/data"));
    m_dir.CreateFile("backup/Letters/a", "a as backed up");
    const std::string letters = m_dir.Path("Letters");
    AddRow(m_dir.Path("backup/Letters"), letters);
    m_host.m_bUseTrash = true;

    // Only new files: nothing would be lost, nothing is asked.
    m_host.m_answers = {true};
    // The first restore only creates files, so nothing would be lost and only the warning is
    // asked.
    Restore();
    EXPECT_EQ(ReadWholeFile(letters + "/a"), "a as backed up");
    EXPECT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::RestoreWarning});

    const struct
    {
        bool answer;
        const char* expected;
        EItemOutcome outcome;
    } cases[] = {{false, "a edited since", EItemOutcome::Refused}, {true, "a as backed up", EItemOutcome::Copied}};
    for (const auto& c : cases) {
        // Recreating an edited a means the restore would replace it. The question about deleting
        // it for good then follows the warning.
        m_dir.CreateFile("Letters/a", "a edited since");
        m_host.Forget();
        m_host.m_answers = {true, c.answer};
        Restore();
        ASSERT_EQ(m_host.Asked(), (std::vector<EQuestion>{EQuestion::RestoreWarning, EQuestion::DeleteForGood}));
        // The question names the item's to path, not the file inside it.
        EXPECT_EQ(m_host.m_questions[1].strDestination, letters);
        EXPECT_EQ(ReadWholeFile(letters + "/a"), c.expected);
        ASSERT_EQ(m_host.m_outcomes.size(), 1u);
        // On No the whole item is Refused and the edit stays. On Yes it is Copied.
        EXPECT_EQ(m_host.m_outcomes[0].second, c.outcome);
    }
}

TEST_F(ItemRunTest, TheWarningsDetailsListEveryChange)
{
    // Names 1000 to 1304, so all have the same length.
    for (int n = 0; n < 305; ++n)
        m_dir.CreateFile("backup/many/" + std::to_string(1000 + n), "");
    AddRow(m_dir.Path("backup/many"), m_dir.Path("many"));
    m_host.m_bReadDetails = true;
    m_host.m_answers = {false};
    Restore();
    const std::string& details = m_host.m_strDetails;
    // Lines for the item, its counts, the folder many to be created, and the 305 files make 308.
    EXPECT_EQ(std::count(details.begin(), details.end(), '\n'), 308) << "the item, its counts, its folder, 305 files";
    EXPECT_NE(details.find("  305 files to create, 0 to replace"), std::string::npos);
    // The last file appears in full, so the list is not cut short.
    EXPECT_NE(details.find("  created       " + m_dir.Path("many/1304") + "\n"), std::string::npos);
    // The answer was No, so walking the plan created nothing.
    EXPECT_FALSE(FileExists(m_dir.Path("many"))) << "a plan makes nothing";
}

TEST_F(ItemRunTest, ABackupToADriveThatIsNotThereWritesNothingAndSaysSo)
{
    const std::string stick = m_dir.CreateDir("stick");
    // Mounting needs privileges; without them the test is skipped and the reason printed.
    if (::mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "a drive cannot be mounted here (needs root): " << std::strerror(errno);
    struct CUnmount
    {
        std::string path;
        // Detaches the mount when the test ends, whether it gets there by a failed ASSERT or by
        // finishing.
        ~CUnmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{stick};
    const std::string letters = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/a", "a");
    AddRow(letters, stick + "/Backups/Letters");     // in a folder on the drive
    AddRow(m_dir.CreateFile("note", "n"), stick + "/note"); // in the drive's mount folder itself
    ::mkdir((stick + "/Backups").c_str(), 0755);
    Backup();
    ASSERT_EQ(ReadWholeFile(stick + "/Backups/Letters/a"), "a");
    ASSERT_EQ(ReadWholeFile(stick + "/note"), "n");

    // Unplugged: the mount folder is an empty folder on the disk below it.
    ASSERT_EQ(::umount2(stick.c_str(), MNT_DETACH), 0);
    // With folder creation refused, the missing Backups folder below the empty mount folder is
    // asked about and not made.
    m_host.m_bCreateFolders = false;
    const std::string empty = ListTree(stick);
    Backup();
    EXPECT_EQ(ListTree(stick), empty) << "nothing written to the wrong disk";
    ASSERT_EQ(m_host.Asked(), std::vector<EQuestion>{EQuestion::CreateFolder});
    EXPECT_EQ(m_host.m_questions[0].strFolder, stick + "/Backups");
    ASSERT_EQ(m_host.m_reports.size(), 1u);
    // The row whose copy goes straight into the mount folder has no folder to ask about. It is
    // reported as DriveElsewhere, with the mount folder in strFolder.
    EXPECT_EQ(m_host.m_reports[0].reason, ERunReason::DriveElsewhere);
    EXPECT_EQ(m_host.m_reports[0].strSource, m_dir.Path("note"));
    EXPECT_EQ(m_host.m_reports[0].strFolder, stick);
    const std::string notThere = "The drive holding " + stick + " is not there.";
    EXPECT_EQ(ItemProblemLines(m_host.m_reports[0]).at(0).find(notThere), 0u);
    // The log gets one failure per row: the first names the missing Backups folder, the second
    // starts with the drive being gone.
    ASSERT_EQ(m_host.m_failures.size(), 2u);
    EXPECT_EQ(m_host.m_failures[0].problems, (std::vector<std::string>{"The drive holding " + stick +
                                                                       "/Backups is not there."}));
    EXPECT_EQ(m_host.m_failures[1].problems.at(0).find(notThere), 0u);
    EXPECT_EQ(Counts(), "0/0");

    // Making the folder on purpose stays possible.
    m_host.m_bCreateFolders = true;
    // With the standing answer back to yes, the run creates the folder on the disk below and
    // writes there.
    Backup();
    EXPECT_EQ(ReadWholeFile(stick + "/Backups/Letters/a"), "a");
}

TEST_F(ItemRunTest, ACancelledBackupSaysCancelledStopsTheBarAndIsNotLoggedAsFinished)
{
    m_dir.CreateDir("save");
    for (const char* name : {"a", "b", "c"})
        AddRow(m_dir.CreateFile(name, name), m_dir.Path(std::string("save/") + name));
    // Operation index 1, so the first item's copy finishes and the second's is cancelled.
    m_host.m_nCancelAtOperation = 1; // during the second item's copy
    Backup();
    EXPECT_TRUE(m_host.m_reports.empty()) << "the person who cancelled needs no box to say so";
    // The first item's two steps plus one of the second's make 3.
    EXPECT_EQ(m_host.m_nPosition, 3) << "the bar stays where the cancel stopped it";
    ASSERT_GE(m_host.m_trace.size(), 3u);
    // Cancelled is followed by the log record and then one more trace line.
    EXPECT_EQ(m_host.m_trace[m_host.m_trace.size() - 3], "stage Cancelled") << "the band says Cancelled";
    EXPECT_EQ(m_host.m_trace[m_host.m_trace.size() - 2], "log B");
    // Only the first item counts.
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(m_host.m_failures,
              (std::vector<CItemFailure>{
                  {m_dir.Path("b"), {"The copy was cancelled; each entry of its copy is whole, the old version or the new."}},
                  {m_dir.Path("c"), {"It was not copied: the run was cancelled before it."}}}))
        << "the log tells a cancelled run from a finished one";
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/a")), "a");
}

TEST_F(ItemRunTest, ABackupKeepingVersionsKeepsEachItemsReplacedFilesUnderTheRunsTimeAndThinsThemByTheClock)
{
    const CScopedEnv dataHome("XDG_DATA_HOME", m_dir.Path("data"));
    m_host.m_bKeepVersions = true;
    // With versions kept, no Trash folder is made for a backup even though m_bUseTrash is set.
    m_host.m_bUseTrash = true; // versions take the Trash's place for a backup
    AddRow(m_dir.CreateFile("notes.txt", "first", 1000000000), m_dir.Path("save/notes.txt"));
    m_dir.CreateFile("photos/a.jpg", "photo", 1000000000);
    m_dir.CreateFile("photos/b.jpg", "stays", 1000000000);
    AddRow(m_dir.Path("photos"), m_dir.Path("save/photos"));
    // The doc's clock sets each run's time, which names the folder its versions go under.
    m_clock.Set({2026, 12, 13, 3, 0, 0});
    Backup();
    // notes.txt is changed and a.jpg removed, so the next backup replaces one file and removes
    // another.
    m_dir.CreateFile("notes.txt", "second", 1000000100);
    ::unlink(m_dir.Path("photos/a.jpg").c_str());
    m_clock.Set({2026, 12, 14, 3, 0, 0});
    Backup();
    EXPECT_TRUE(m_host.m_reports.empty());

    // The stamp comes from the same time as the second backup, so it names the folder that got
    // what that run replaced or removed.
    const std::string stamp = VersionStampOf(TimeOf({2026, 12, 14, 3, 0, 0}));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/notes.txt")), "second");
    EXPECT_EQ(ReadWholeFile(VersionsFolderOf(m_dir.Path("save/notes.txt")) + "/" + stamp + "/notes.txt"), "first");
    // A file removed from the source is also kept, under the folder item's own versions folder.
    EXPECT_EQ(ReadWholeFile(VersionsFolderOf(m_dir.Path("save/photos")) + "/" + stamp + "/photos/a.jpg"), "photo");
    struct stat trash = {};
    // stat fails because no Trash folder was ever made.
    EXPECT_NE(::stat(m_dir.Path("data/Trash").c_str(), &trash), 0) << "nothing went to the Trash";

    // Backups thin the versions by the doc's clock: of two the same day, past the first 30 days, the
    // earlier is no longer a time to come back to.
    m_dir.CreateFile("notes.txt", "third", 1000000200);
    m_clock.Set({2026, 12, 14, 9, 0, 0});
    Backup();
    m_dir.CreateFile("notes.txt", "fourth", 1000000300);
    m_clock.Set({2027, 2, 1, 3, 0, 0});
    Backup();
    // ListVersionRuns returns 0 on success and fills runs for the copy of notes.txt.
    std::vector<CVersionRunInfo> runs;
    ASSERT_EQ(ListVersionRuns(SystemCalls(), m_dir.Path("save/notes.txt"), &runs), 0);
    std::vector<bool> offered;
    for (const CVersionRunInfo& run : runs)
        offered.push_back(run.IsRestorePoint());
    // Only one of the listed runs is no longer offered as a time to come back to.
    EXPECT_EQ(offered, (std::vector<bool>{true, false, true, true}));
}
