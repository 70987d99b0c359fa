#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CItemRun.h"
#include "store/CZephyrcaskDoc.h"
#include "support/CFixedClock.h"
#include "support/CRecordingMonitor.h"
#include "support/CScriptedMessageBox.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeListing.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

const char* const kEmptyProfile = "This is currently an empty profile. Click on the\t\t\t\t  \n"
                                  "DEFINE tab to select files or folders to add to\t\t\t\t  \n"
                                  "this profile definition.";

// A page as the run sees it: a status index, a progress bar, message boxes, and a trace of what the run
// did. The rows are the test's, given to the run.
class CTestRunHost final : public CRunHost
{
public:
    explicit CTestRunHost(CScriptedMessageBox& messages) : m_messages(messages) {}

    int GetStatusIndex() const override { return m_nStatus; }
    void SetStatus(int index, bool showNow) override
    {
        m_nStatus = index;
        m_trace.push_back("status " + std::to_string(index) + (showNow ? " shown" : ""));
    }
    void SetProgress(int position, int total) override
    {
        m_nPosition = position;
        m_nUpper = total;
        m_trace.push_back("progress " + std::to_string(position) + "/" + std::to_string(total));
    }
    bool Ask(EQuestion question, const std::string& caption, const std::string& text,
             const std::function<std::string()>& details) override
    {
        if (details && m_bReadDetails)
            m_strDetails = details();
        if (question == EQuestion::ReplaceKind) {
            m_clashes.push_back(text);
            return m_bReplace;
        }
        if (question == EQuestion::CreateFolder) {
            m_folderQuestions.push_back(text);
            return m_bCreateFolders;
        }
        return m_messages.Show(caption, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void Tell(const std::string& caption, const std::string& text, unsigned icon, const std::string& details) override
    {
        m_messages.ShowWithDetails(caption, text, details, icon);
    }
    void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) override
    {
        m_trace.push_back(kind == ERunKind::Backup ? "log B" : "log R");
        m_failures = failures;
    }
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override
    {
        CRecordingMonitor monitor;
        monitor.m_bCancel = m_nOperations++ == m_nCancelAtOperation; // the person clicks Cancel
        operation(monitor);
    }
    void OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts&) override
    {
        m_outcomes.emplace_back(row, outcome);
    }

    void Backup(CZephyrcaskDoc& doc) { Run(doc).RunBackup(); }
    void Restore(CZephyrcaskDoc& doc) { Run(doc).RunRestore(); }
    CItemRun Run(CZephyrcaskDoc& doc)
    {
        CItemRun run(*this, doc, m_rows);
        run.SetUseTrash(m_bUseTrash);
        return run;
    }

    std::vector<CProfileItem> m_rows;
    bool m_bUseTrash = false;
    bool m_bReadDetails = false;
    std::string m_strDetails;
    int m_nStatus = kStatusReady;
    int m_nPosition = -1;
    int m_nUpper = 100;
    std::vector<std::string> m_trace;
    std::vector<CItemFailure> m_failures; // what the run handed the log
    std::vector<std::string> m_folderQuestions; // asked before a missing destination folder is made
    bool m_bCreateFolders = true;
    int m_nOperations = 0;
    int m_nCancelAtOperation = -1;
    std::vector<std::pair<int, EItemOutcome>> m_outcomes;
    bool m_bReplace = true;
    std::vector<std::string> m_clashes; // the questions asked, as the window words them

private:
    CScriptedMessageBox& m_messages;
};

std::string ParentFolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

class ItemRunTest : public ::testing::Test
{
protected:
    ItemRunTest() : m_doc(m_messages, m_clock, {}), m_host(m_messages) {}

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

TEST_F(ItemRunTest, BackupOfOneFileStepsThroughTheStatusWordsAndLogsIt)
{
    AddRow(m_dir.CreateFile("a.txt", "a"), m_dir.Path("save/a.txt"));
    Backup();
    EXPECT_EQ(m_host.m_trace,
              (std::vector<std::string>{"progress 0/2", "status 2 shown", "progress 1/2", "status 3 shown",
                                        "progress 2/2", "status 4 shown", "log B", "status 1"}));
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/a.txt")), "a");
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ItemRunTest, ProgressBarEndsFullForAnyNumberOfItems)
{
    for (const int items : {1, 3, 51, 120}) {
        CTestRunHost host(m_messages);
        for (int i = 0; i < items; ++i)
            host.m_rows.push_back({m_dir.CreateFile("in/" + std::to_string(i), "x"),
                                   m_dir.Path("out/" + std::to_string(i)), EItemKind::File});
        host.Backup(m_doc);
        EXPECT_EQ(host.m_nPosition, host.m_nUpper) << items << " items";
        EXPECT_EQ(m_doc.m_strLastRunFiles, std::to_string(items));
    }
}

TEST_F(ItemRunTest, MissingSourceIsReportedSkippedAndNotCounted)
{
    AddRow(m_dir.CreateDir("Letters"), m_dir.Path("save/Letters"));
    AddRow(m_dir.Path("gone.txt"), m_dir.Path("save/gone.txt"));
    AddRow(m_dir.CreateFile("b.txt", "b"), m_dir.Path("save/b.txt"));
    Backup();
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"File not found", "Cannot find " + m_dir.Path("gone.txt") + " ! File not saved.",
                                    MB_ICONEXCLAMATION}}));
    EXPECT_EQ(Counts(), "1/1");
    EXPECT_EQ(m_host.m_nPosition, 4) << "the missing item's two steps are missing";
    EXPECT_EQ(m_host.m_outcomes,
              (std::vector<std::pair<int, EItemOutcome>>{
                  {0, EItemOutcome::Copied}, {1, EItemOutcome::NotFound}, {2, EItemOutcome::Copied}}));
    EXPECT_EQ(m_host.m_failures, (std::vector<CItemFailure>{{m_dir.Path("gone.txt"),
                                                            {"Cannot find " + m_dir.Path("gone.txt") + "."}}}))
        << "the log tells this run from a good one";
}

TEST_F(ItemRunTest, RunsThatCannotStartSayWhyAndChangeNothing)
{
    const struct
    {
        const char* name;
        bool hasRow;
        int status;
        CShown message;
    } cases[] = {
        {"empty list, no profile", false, kStatusWaiting, {"INFO BOX", kEmptyProfile, MB_ICONINFORMATION}},
        {"empty list", false, kStatusReady, {"INFO BOX", kEmptyProfile, MB_ICONINFORMATION}},
        {"no profile opened",
         true,
         kStatusWaiting,
         {"No profile selected",
          "A Backup profile has not been selected.\t\t\t\t  \nClick on the Profiles tab and select an\t\t\t\t  \n"
          "existing profile or create a new profile.",
          MB_ICONINFORMATION}},
    };
    for (const auto& c : cases) {
        CScriptedMessageBox messages;
        CTestRunHost host(messages);
        if (c.hasRow)
            host.m_rows.push_back({m_dir.CreateFile("a", "a"), m_dir.Path("never/a"), EItemKind::File});
        host.m_nStatus = c.status;
        host.Backup(m_doc);
        EXPECT_EQ(messages.Shown(), std::vector<CShown>{c.message}) << c.name;
        EXPECT_EQ(host.m_trace, std::vector<std::string>{"progress 0/" + std::to_string(c.hasRow ? 2 : 0)}) << c.name;
        EXPECT_FALSE(FileExists(m_dir.Path("never"))) << c.name;
    }
}

TEST_F(ItemRunTest, RestoreAsksFirstAndDoesNothingOnNo)
{
    AddRow(m_dir.CreateFile("copy.txt", "backed up"), m_dir.CreateFile("original.txt", "edited since"));
    m_messages.QueueAnswer(IDNO);
    Restore();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "****** WARNING ******");
    EXPECT_EQ(m_messages.Shown()[0].strText,
              std::string(CItemRun::kRestoreWarningText)
                  .insert(std::string(CItemRun::kRestoreWarningText).rfind("\n\n"),
                          "\nWhat it replaces or removes is deleted for good."))
        << "the warning's own text, and a line on what becomes of what it replaces";
    EXPECT_EQ(m_messages.Shown()[0].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(m_host.m_trace.empty());
    EXPECT_EQ(ReadWholeFile(m_dir.Path("original.txt")), "edited since");
}

TEST_F(ItemRunTest, RestoreOverwritesOriginalsThenNeedsTheProfileOpenedAgain)
{
    m_dir.CreateFile("backup/Letters/a", "a as backed up");
    m_dir.CreateFile("Letters/a", "a edited");
    m_dir.CreateFile("Letters/new since", "lost by design");
    AddRow(m_dir.Path("backup/Letters"), m_dir.Path("Letters"));
    m_messages.QueueAnswer(IDYES);
    Restore();
    EXPECT_EQ(ListTree(m_dir.Path("Letters")), ListTree(m_dir.Path("backup/Letters")));
    EXPECT_EQ(m_host.m_nStatus, kStatusDone) << "\"Successful\" stays";
    EXPECT_EQ(m_host.m_trace.back(), "log R");
    EXPECT_EQ(Counts(), "0/1");

    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    Restore();
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].strCaption, "No profile selected");
    EXPECT_EQ(m_messages.Shown()[1].strText.substr(0, 32), "A profile has not been selected.");
}

TEST_F(ItemRunTest, RestoreOfAnEmptyListAsksBeforeSayingItIsEmpty)
{
    m_host.m_nStatus = kStatusWaiting;
    m_messages.QueueAnswer(IDYES);
    Restore();
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "****** WARNING ******");
    EXPECT_EQ(m_messages.Shown()[1], (CShown{"INFO BOX", kEmptyProfile, MB_ICONINFORMATION}));
}

TEST_F(ItemRunTest, FolderReplacesAFileInItsPlace)
{
    AddRow(m_dir.CreateDir("Photos"), m_dir.Path("save/Photos"));
    m_dir.CreateFile("Photos/p.jpg", "jpeg");
    m_dir.CreateFile("save/Photos", "a file in the folder's place");
    Backup();
    EXPECT_EQ(m_host.m_clashes.size(), 1u) << "a folder replaces a file only when the person says so";
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/Photos/p.jpg")), "jpeg");
    EXPECT_EQ(Counts(), "0/1");
}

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
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/report")), "first");
    EXPECT_EQ(ListFolder(m_dir.Path("save/L")), "a");
    EXPECT_EQ(Counts(), "1/1");
    EXPECT_EQ(m_host.m_nPosition, m_host.m_nUpper);
    EXPECT_EQ(m_host.m_outcomes, (std::vector<std::pair<int, EItemOutcome>>{{0, EItemOutcome::Copied},
                                                                            {1, EItemOutcome::Copied},
                                                                            {2, EItemOutcome::Refused},
                                                                            {3, EItemOutcome::Refused}}));
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{
                  {"Copy refused",
                   "Cannot copy " + second + " ! File not saved.\nThe earlier item " + first + " already copies to " +
                       m_dir.Path("save/report") + "; one copy would overwrite the other.",
                   MB_ICONEXCLAMATION},
                  {"Copy refused",
                   "Cannot copy " + second + " ! File not saved.\nThe earlier item " + letters + " already copies to " +
                       m_dir.Path("save/L") + "; one copy would overwrite the other.",
                   MB_ICONEXCLAMATION}}));

    // The restore rows hold the paths the other way round; the earlier item's original gets its own data.
    m_dir.CreateFile("one/report", "first, edited");
    m_dir.CreateFile("two/report", "second, edited");
    m_host.m_rows.clear();
    for (const auto& [from, to] : items)
        AddRow(to, from);
    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    Restore();
    EXPECT_EQ(ReadWholeFile(first), "first");
    EXPECT_EQ(ReadWholeFile(second), "second, edited");
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[1].strText,
              "Cannot copy " + m_dir.Path("save/report") + " ! File not saved.\nThe earlier item " + first +
                  " already copies to " + m_dir.Path("save/report") + "; one copy would overwrite the other.");
    EXPECT_EQ(Counts(), "1/1");
}

TEST_F(ItemRunTest, OverlappingItemIsRefusedBeforeAnythingIsTouched)
{
    m_dir.CreateFile("data/keep", "keep");
    const struct
    {
        std::string source;
        std::string destination;
        std::string reason;
    } cases[] = {
        {m_dir.Path("data"), m_dir.Path("data/backup/data"), "Its copy would lie inside the original."},
        {m_dir.Path("data/keep"), m_dir.Path("data"), "The original lies inside the place of its copy."},
        {m_dir.Path("data/keep"), m_dir.Path("data/keep"), "Its copy would be the original itself."},
    };
    // One profile each: in one profile, these to paths would also nest with one another.
    for (const auto& c : cases) {
        m_host.m_rows = {{c.source, c.destination, EItemKind::File}};
        m_messages.Clear();
        Backup();
        EXPECT_EQ(m_messages.Shown(),
                  (std::vector<CShown>{{"Copy refused", "Cannot copy " + c.source + " ! File not saved.\n" + c.reason,
                                        MB_ICONEXCLAMATION}}));
        EXPECT_EQ(ListFolder(m_dir.Path("data")), "keep");
        EXPECT_EQ(Counts(), "0/0");
        EXPECT_EQ(m_host.m_nPosition, m_host.m_nUpper);
    }
}

TEST_F(ItemRunTest, FailedCopyIsReportedNotCountedAndTheRunGoesOn)
{
    const std::string locked = m_dir.CreateDir("locked");
    m_dir.CreateFile("locked/a", "old a");
    AddRow(m_dir.CreateFile("a", "new a", 99), locked + "/a");
    AddRow(m_dir.CreateFile("b", "b"), m_dir.Path("open/b"));
    CReadOnlyFolder readOnly(locked);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    Backup();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "Copy failed");
    EXPECT_EQ(m_messages.Shown()[0].strText,
              "Cannot copy " + m_dir.Path("a") + " ! File not saved.\nAccess to " + locked + "/a was denied.");
    EXPECT_EQ(ReadWholeFile(locked + "/a"), "old a");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("open/b")), "b");
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(m_host.m_failures,
              (std::vector<CItemFailure>{{m_dir.Path("a"), {"Access to " + locked + "/a was denied."}}}));
}

TEST_F(ItemRunTest, EmptySourceFolderEmptiesItsCopyOnlyWhenTheUserSaysSo)
{
    const std::string source = m_dir.CreateDir("mnt/usb");
    m_dir.CreateFile("save/usb/photo", "only copy left");
    AddRow(source, m_dir.Path("save/usb"));
    m_messages.QueueAnswer(IDNO);
    Backup();
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"Empty folder",
                                    "The folder " + source + " is empty, but its copy " + m_dir.Path("save/usb") +
                                        " is not.\nIf the folder is on a drive that is not mounted, emptying the "
                                        "copy loses it.\n\nEmpty the copy ?",
                                    MB_YESNO | MB_ICONQUESTION}}));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/usb/photo")), "only copy left");
    EXPECT_EQ(m_host.m_outcomes.back().second, EItemOutcome::Skipped);
    EXPECT_EQ(Counts(), "0/0");

    m_messages.QueueAnswer(IDYES);
    Backup();
    EXPECT_EQ(ListFolder(m_dir.Path("save/usb")), "");
    EXPECT_EQ(Counts(), "0/1");
}

TEST_F(ItemRunTest, EmptyCopyAsksBeforeARestoreEmptiesTheOriginal)
{
    const std::string copy = m_dir.CreateDir("mnt/usb/Letters");
    const std::string original = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/only here", "precious");
    AddRow(copy, original);
    m_messages.QueueAnswer(IDYES);
    m_messages.QueueAnswer(IDNO);
    Restore();
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1],
              (CShown{"Empty folder",
                      "The copy " + copy + " is empty, but its original " + original +
                          " is not.\nIf the copy is on a drive that is not mounted, emptying the original loses it."
                          "\n\nEmpty the original ?",
                      MB_YESNO | MB_ICONQUESTION}));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("Letters/only here")), "precious");
    EXPECT_EQ(Counts(), "0/0");
}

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
    Backup();

    EXPECT_EQ(ListTree(m_dir.Path("save/Letters")), ListTree(m_dir.Path("real/Letters")));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/note")), "note");
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"File not found", "Cannot find " + m_dir.Path("Photos") + " ! File not saved.",
                                    MB_ICONEXCLAMATION}}));
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/Photos/only copy")), "precious");
    struct stat st = {};
    ::lstat(m_dir.Path("save/Music").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link to the copy stays";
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
        const char* question; // %D is the to path, %S the from path
    } cases[] = {
        {"file over a folder", file,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()) + "/x", "x"); },
         "%D is a folder, but %S is a file.\n\nReplace the folder with the file ?"},
        {"folder over a file", folder,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()), "x"); },
         "%D is a file, but %S is a folder.\n\nReplace the file with the folder ?"},
        {"folder over a link to a file", folder, [&](const std::string& at) { ::symlink(file.c_str(), at.c_str()); },
         "%D is a file, but %S is a folder.\n\nReplace the file with the folder ?"},
        {"file over a broken link", file, [](const std::string& at) { ::symlink("/nonexistent", at.c_str()); },
         "%D is a link, but %S is a file.\n\nReplace the link with the file ?"},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool replace : {false, true}) {
            const std::string destination = m_dir.Path("out" + std::to_string(n++) + "/item");
            m_dir.CreateDir("out" + std::to_string(n - 1));
            c.occupy(destination);
            const std::string before = ListTree(ParentFolderOf(destination));
            CTestRunHost host(m_messages);
            host.m_rows.push_back({c.source, destination, EItemKind::File});
            host.m_bReplace = replace;
            host.Backup(m_doc);
            std::string question = c.question;
            question.replace(question.find("%D"), 2, destination);
            question.replace(question.find("%S"), 2, c.source);
            EXPECT_EQ(host.m_clashes, std::vector<std::string>{question}) << c.name;
            EXPECT_EQ(host.m_outcomes[0].second, replace ? EItemOutcome::Copied : EItemOutcome::Refused) << c.name;
            if (!replace)
                EXPECT_EQ(ListTree(ParentFolderOf(destination)), before) << c.name << ": No leaves it";
            else if (c.source == file)
                EXPECT_EQ(ReadWholeFile(destination), "note") << c.name;
            else
                EXPECT_EQ(ListTree(destination), ListTree(folder)) << c.name;
        }
    }
    EXPECT_EQ(ReadWholeFile(file), "note") << "a link in the way is replaced, not followed";
}

// The warning's details list what the restore then changes, and every original it replaces or removes
// goes to the Trash, from where putting it back gives the bytes that were there.
TEST_F(ItemRunTest, RestoreMovesWhatItReplacesOrRemovesToTheTrashFromWhereItCanBePutBack)
{
    const CScopedEnv dataHome("XDG_DATA_HOME", m_dir.Path("data"));
    const std::string trash = m_dir.Path("data/Trash");
    m_dir.CreateFile("backup/Letters/a", "a as backed up");
    m_dir.CreateFile("backup/Letters/sub/b", "b");
    m_dir.CreateFile("Letters/a", "a edited since");
    m_dir.CreateFile("Letters/new since", "written after the backup");
    m_dir.CreateFile("Letters/new folder/x", "x");
    m_dir.CreateDir("Letters/sub");
    const std::string letters = m_dir.Path("Letters");
    AddRow(m_dir.Path("backup/Letters"), letters);
    m_host.m_bUseTrash = true;
    m_host.m_bReadDetails = true;
    m_messages.QueueAnswer(IDYES);
    Restore();

    EXPECT_EQ(ListTree(letters), ListTree(m_dir.Path("backup/Letters")));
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
    EXPECT_EQ(ListFolder(trash + "/files"), "a new folder new since");
    EXPECT_NE(ReadWholeFile(trash + "/info/new folder.trashinfo").find("\nPath=" + letters + "/new%20folder\n"),
              std::string::npos);
    EXPECT_NE(ReadWholeFile(trash + "/info/a.trashinfo").find("\nPath=" + letters + "/a\n"), std::string::npos);
    EXPECT_NE(ReadWholeFile(trash + "/directorysizes").find(" new%20folder\n"), std::string::npos);
    // Put back, as a file manager does it: renamed to the path its info file names.
    ASSERT_EQ(::rename((trash + "/files/new since").c_str(), (letters + "/new since").c_str()), 0);
    ASSERT_EQ(::rename((trash + "/files/a").c_str(), (letters + "/a").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(letters + "/new since"), "written after the backup");
    EXPECT_EQ(ReadWholeFile(letters + "/a"), "a edited since");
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = m_dir.CreateDir(std::string(c.name) + "/home");
        const std::string backup = m_dir.Path(std::string(c.name) + "/backup");
        const CScopedEnv dataHome("XDG_DATA_HOME", home + "/.local/share");
        const std::string trash = home + "/.local/share/Trash";
        m_dir.CreateFile(std::string(c.name) + "/backup/notes", "as backed up");
        m_dir.CreateFile(std::string(c.name) + "/backup/" + c.backedUp, "backed up");
        m_dir.CreateFile(std::string(c.name) + "/home/notes", "edited since");
        m_dir.CreateFile(std::string(c.name) + "/home/.local/share/Trash/files/thrown away", "thrown away since");
        m_dir.CreateFile(std::string(c.name) + "/home/.local/share/Trash/info/thrown away.trashinfo",
                         "[Trash Info]\nPath=/x\n");
        m_host.m_rows.clear();
        AddRow(backup, home);
        m_host.m_bUseTrash = true;
        m_host.m_nStatus = kStatusReady;
        m_messages.QueueAnswer(IDYES);
        Restore();

        ASSERT_FALSE(m_host.m_outcomes.empty());
        EXPECT_EQ(m_host.m_outcomes.back().second, EItemOutcome::Copied);
        EXPECT_EQ(ReadWholeFile(home + "/notes"), "as backed up");
        EXPECT_EQ(ListFolder(trash + "/files"), "notes thrown away");
        EXPECT_EQ(ReadWholeFile(trash + "/files/notes"), "edited since");
        EXPECT_EQ(ReadWholeFile(trash + "/files/thrown away"), "thrown away since");
    }
}

TEST_F(ItemRunTest, WithoutATrashOnTheDriveARunAsksBeforeDeletingForGood)
{
    // A file where the home trash would be: no trash can be made on this drive.
    m_dir.CreateFile("not a folder", "");
    const CScopedEnv dataHome("XDG_DATA_HOME", m_dir.Path("not a folder/data"));
    m_dir.CreateFile("backup/Letters/a", "a as backed up");
    const std::string letters = m_dir.Path("Letters");
    AddRow(m_dir.Path("backup/Letters"), letters);
    m_host.m_bUseTrash = true;

    // Only new files: nothing would be lost, nothing is asked.
    m_messages.QueueAnswer(IDYES);
    Restore();
    EXPECT_EQ(ReadWholeFile(letters + "/a"), "a as backed up");
    EXPECT_EQ(m_messages.Shown().size(), 1u) << m_messages.Shown().back().strCaption;

    const struct
    {
        int answer;
        const char* expected;
        EItemOutcome outcome;
    } cases[] = {{IDNO, "a edited since", EItemOutcome::Refused}, {IDYES, "a as backed up", EItemOutcome::Copied}};
    for (const auto& c : cases) {
        m_dir.CreateFile("Letters/a", "a edited since");
        m_messages.Clear();
        m_host.m_outcomes.clear();
        m_host.m_nStatus = kStatusReady;
        m_messages.QueueAnswer(IDYES);
        m_messages.QueueAnswer(c.answer);
        Restore();
        ASSERT_EQ(m_messages.Shown().size(), 2u);
        EXPECT_EQ(m_messages.Shown()[1].strCaption, "No Trash");
        EXPECT_EQ(m_messages.Shown()[1].strText, "The drive of " + letters +
                                                     " has no Trash, so what this run replaces or removes there could "
                                                     "not be put back.\n\nDelete it for good ?");
        EXPECT_EQ(ReadWholeFile(letters + "/a"), c.expected);
        ASSERT_EQ(m_host.m_outcomes.size(), 1u);
        EXPECT_EQ(m_host.m_outcomes[0].second, c.outcome);
    }
}

TEST_F(ItemRunTest, TheWarningsDetailsListEveryChange)
{
    for (int n = 0; n < 305; ++n)
        m_dir.CreateFile("backup/many/" + std::to_string(1000 + n), "");
    AddRow(m_dir.Path("backup/many"), m_dir.Path("many"));
    m_host.m_bReadDetails = true;
    m_messages.QueueAnswer(IDNO);
    Restore();
    const std::string& details = m_host.m_strDetails;
    EXPECT_EQ(std::count(details.begin(), details.end(), '\n'), 308) << "the item, its counts, its folder, 305 files";
    EXPECT_NE(details.find("  305 files to create, 0 to replace"), std::string::npos);
    EXPECT_NE(details.find("  created       " + m_dir.Path("many/1304") + "\n"), std::string::npos);
    EXPECT_FALSE(FileExists(m_dir.Path("many"))) << "a plan makes nothing";
}

TEST_F(ItemRunTest, ABackupToADriveThatIsNotThereWritesNothingAndSaysSo)
{
    const std::string stick = m_dir.CreateDir("stick");
    if (::mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "a drive cannot be mounted here (needs root): " << std::strerror(errno);
    struct CUnmount
    {
        std::string path;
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
    m_host.m_bCreateFolders = false;
    const std::string empty = ListTree(stick);
    Backup();
    EXPECT_EQ(ListTree(stick), empty) << "nothing written to the wrong disk";
    ASSERT_EQ(m_host.m_folderQuestions.size(), 1u);
    EXPECT_NE(m_host.m_folderQuestions[0].find("The folder " + stick + "/Backups is not there."), std::string::npos);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "Drive not there");
    const std::string notThere = "The drive holding " + stick + " is not there.";
    EXPECT_EQ(m_messages.Shown()[0].strText.find("Cannot copy " + m_dir.Path("note") + " ! File not saved.\n" +
                                                 notThere),
              0u);
    ASSERT_EQ(m_host.m_failures.size(), 2u);
    EXPECT_EQ(m_host.m_failures[0].problems, (std::vector<std::string>{"The drive holding " + stick +
                                                                       "/Backups is not there."}));
    EXPECT_EQ(m_host.m_failures[1].problems.at(0).find(notThere), 0u);
    EXPECT_EQ(Counts(), "0/0");

    // Making the folder on purpose stays possible.
    m_host.m_bCreateFolders = true;
    Backup();
    EXPECT_EQ(ReadWholeFile(stick + "/Backups/Letters/a"), "a");
}

TEST_F(ItemRunTest, ACancelledBackupSaysCancelledStopsTheBarAndIsNotLoggedAsFinished)
{
    m_dir.CreateDir("save");
    for (const char* name : {"a", "b", "c"})
        AddRow(m_dir.CreateFile(name, name), m_dir.Path(std::string("save/") + name));
    m_host.m_nCancelAtOperation = 1; // during the second item's copy
    Backup();
    EXPECT_TRUE(m_messages.Shown().empty()) << "the person who cancelled needs no box to say so";
    EXPECT_EQ(m_host.m_nPosition, 3) << "the bar stays where the cancel stopped it";
    ASSERT_GE(m_host.m_trace.size(), 3u);
    EXPECT_EQ(m_host.m_trace[m_host.m_trace.size() - 3], "status 5 shown") << "the band says Cancelled";
    EXPECT_EQ(m_host.m_trace[m_host.m_trace.size() - 2], "log B");
    EXPECT_EQ(Counts(), "1/0");
    EXPECT_EQ(m_host.m_failures,
              (std::vector<CItemFailure>{
                  {m_dir.Path("b"), {"The copy was cancelled; each entry of its copy is whole, the old version or the new."}},
                  {m_dir.Path("c"), {"It was not copied: the run was cancelled before it."}}}))
        << "the log tells a cancelled run from a finished one";
    EXPECT_EQ(ReadWholeFile(m_dir.Path("save/a")), "a");
}
