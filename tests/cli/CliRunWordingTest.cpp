/*
 * Checks the exact words the command-line run host writes when a run reports a problem or asks a
 * question. The expected texts are matched against the shared sample reports and questions, so
 * every sample has words and every set of words has a sample. Each check builds a fresh host over
 * the fixture's document, log, empty rows and options, and captures both streams: standard output
 * must stay empty, and only the error stream carries text. Questions are checked twice: first with
 * the default options, then with the two options that answer some of them.
 */
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "cli/CCliRunHost.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/RunOutcomeSamples.h"

namespace {

// The command line's host as a run meets it, with what it writes on each stream.
class CliRunWordingTest : public ::testing::Test
{
protected:
    // The document is built from the message box and the clock, so those members are declared
    // before it. Members are initialised in declaration order, not in the order of this list. The
    // profile name Docs is the one the expected messages quote.
    CliRunWordingTest() : m_doc(m_messages, m_clock, {}) { m_options.strProfile = "Docs"; }

    // What the host says on its error stream when told this.
    std::string Said(const CRunReport& report)
    {
        // A new host for each call carries nothing over from earlier reports, so each expected
        // string is the whole of what one report produces.
        std::ostringstream out;
        std::ostringstream err;
        CCliRunHost(m_rows, m_options, m_doc, m_log, out, err).Tell(report);
        EXPECT_EQ(out.str(), "");
        return err.str();
    }
    // The answer to a question, and what the host said of it.
    std::pair<bool, std::string> Answered(const CRunQuestion& question)
    {
        std::ostringstream out;
        std::ostringstream err;
        // The answer is returned alongside the text: true lets the run go on, while false leaves
        // the item as it is, as the refusal texts say.
        const bool answer = CCliRunHost(m_rows, m_options, m_doc, m_log, out, err).Ask(question);
        EXPECT_EQ(out.str(), "");
        return {answer, err.str()};
    }

    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    CZephyrcaskDoc m_doc;
    CBackupLog m_log;
    // The host is given no profile rows; none of the expected texts quotes anything from them.
    const std::vector<CProfileItem> m_rows;
    CRunOptions m_options;
};

} // namespace

TEST_F(CliRunWordingTest, EachReportIsOnePlainLineWithTheProblemsOfAFailedCopyUnderIt)
{
    // Keyed by each sample's name. A failed copy with several problems lists them indented under
    // its line; in the three-problem case two are spelled out and the third is folded into a count
    // line.
    const std::map<std::string, std::string> expected = {
        {"empty backup", "zephyrcask-cli: the profile \"Docs\" has no items; add one with: zephyrcask-cli add \"Docs\" "
                         "FROM DEST_FOLDER\n"},
        {"empty restore", "zephyrcask-cli: the profile \"Docs\" has no items; add one with: zephyrcask-cli add "
                          "\"Docs\" FROM DEST_FOLDER\n"},
        {"backup without a profile", "zephyrcask-cli: no profile is open; nothing was run\n"},
        {"restore without a profile", "zephyrcask-cli: no profile is open; nothing was run\n"},
        {"missing source", "zephyrcask-cli: cannot find /home/ann/gone.txt; it was not copied\n"},
        {"shared copy", "zephyrcask-cli: /home/ann/two/report was not copied. The earlier item /home/ann/one/report "
                        "already copies to /save/report; one copy would overwrite the other.\n"},
        {"copy inside the original", "zephyrcask-cli: /data was not copied. Its copy would lie inside the original.\n"},
        {"original inside the copy",
         "zephyrcask-cli: /data was not copied. The original lies inside the place of its copy.\n"},
        {"copy is the original", "zephyrcask-cli: /data was not copied. Its copy would be the original itself.\n"},
        {"drive elsewhere",
         "zephyrcask-cli: /home/ann/note was not copied. The drive holding /media/stick is not there. It now lies on "
         "another drive than the one its copy was made on: plug that drive in, or mount it there.\n"},
        {"one problem", "zephyrcask-cli: /home/ann/a was not copied. Access to /locked/a was denied.\n"},
        {"three problems", "zephyrcask-cli: /save/Docs was not copied; 3 problems were found in this item:\n"
                           "  Access to /home/ann/Docs/a was denied.\n"
                           "  /save/Docs/b changed while it was copied; its old copy was kept.\n"
                           "  1 more problems were found in this item.\n"},
    };
    const std::vector<CSampleReport> samples = SampleReports();
    // Together, this size check and the per-sample count check make the map and the samples match
    // one to one. A new sample without words, or words left for a removed sample, fails here.
    EXPECT_EQ(samples.size(), expected.size()) << "words for each report, and a report for each";
    for (const CSampleReport& sample : samples) {
        SCOPED_TRACE(sample.strName);
        ASSERT_EQ(expected.count(sample.strName), 1u);
        // Each report must produce exactly one error line, or one line plus its indented problems,
        // with a trailing newline.
        EXPECT_EQ(Said(sample.report), expected.at(sample.strName));
    }
    // The command-line host never shows a message box, whatever it was told.
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(CliRunWordingTest, EachQuestionIsRefusedWithTheWayOnUnlessItsOptionAnswersIt)
{
    // A refusal returns false and names the option that would answer it, so the single line says
    // both what was left alone and how to change that on the next run.
    const std::map<std::string, std::pair<bool, std::string>> expected = {
        // Confirmed with --yes before the run began.
        {"restore deleting for good", {true, ""}},
        {"restore into the Trash", {true, ""}},
        {"backup emptying the copy",
         {false, "zephyrcask-cli: the folder /mnt/usb is empty, but its copy /save/usb is not; if the folder is on a "
                 "drive that is not mounted, emptying the copy would lose it. It was left as it is; give "
                 "--allow-empty-source to empty it.\n"}},
        {"restore emptying the original",
         {false, "zephyrcask-cli: the copy /mnt/usb/Letters is empty, but its original /home/ann/Letters is not; if "
                 "the copy is on a drive that is not mounted, emptying the original would lose it. It was left as it "
                 "is; give --allow-empty-source to empty it.\n"}},
        {"file over a folder",
         {false, "zephyrcask-cli: /save/item is a folder, but /home/ann/item is a file. It was left as it is: move or "
                 "remove it if it may go, then run again.\n"}},
        {"folder over a file",
         {false, "zephyrcask-cli: /save/item is a file, but /home/ann/item is a folder. It was left as it is: move or "
                 "remove it if it may go, then run again.\n"}},
        {"file over a broken link",
         {false, "zephyrcask-cli: /save/item is a link, but /home/ann/item is a file. It was left as it is: move or "
                 "remove it if it may go, then run again.\n"}},
        {"no Trash",
         {false, "zephyrcask-cli: the drive of /home/ann/Letters has no Trash, so what this run replaces or removes "
                 "there could not be put back. Nothing there was changed; give --no-trash to replace and remove for "
                 "good.\n"}},
        {"folder not there",
         {false, "zephyrcask-cli: the folder /media/stick/Backups is not there; if it is on a drive that is not "
                 "plugged in, the copy would fill the wrong disk. Nothing was copied to it; give --create to make "
                 "it.\n"}},
    };
    const std::vector<CSampleQuestion> samples = SampleQuestions();
    EXPECT_EQ(samples.size(), expected.size()) << "words for each question, and a question for each";
    for (const CSampleQuestion& sample : samples) {
        SCOPED_TRACE(sample.strName);
        ASSERT_EQ(expected.count(sample.strName), 1u);
        // The pair compares the answer and the text together, so a right answer with wrong words
        // fails as well.
        EXPECT_EQ(Answered(sample.question), expected.at(sample.strName));
    }

    // --allow-empty-source and --create answer theirs Yes, without a word; the others stay as they were.
    m_options.bAllowEmptySource = true;
    m_options.bCreateFolders = true;
    for (const CSampleQuestion& sample : samples) {
        SCOPED_TRACE(sample.strName + ", with the options");
        const EQuestion asked = sample.question.question;
        // Only these two kinds of question are tied to the options. The clashing-type questions,
        // the missing Trash and the two restore confirmations must give exactly what they gave
        // before.
        const bool answeredByOption = asked == EQuestion::EmptyFolder || asked == EQuestion::CreateFolder;
        const std::pair<bool, std::string> silentYes{true, ""};
        EXPECT_EQ(Answered(sample.question), answeredByOption ? silentYes : expected.at(sample.strName));
    }
}

TEST_F(CliRunWordingTest, TheRestoreWarningSaysWhereWhatItReplacesGoes)
{
    // Both endings follow the same fixed opening sentence; only the last sentence depends on
    // whether what is replaced goes to the Trash.
    const struct
    {
        bool toTrash;
        const char* last;
    } cases[] = {
        {true, "What it replaces or removes goes to the Trash, from where it can be put back; on a drive without "
               "one, nothing there is changed unless --no-trash is given.\n"},
        {false, "What it replaces or removes is deleted for good.\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        // The warning is written only to the stream it is given, so the whole text can be compared
        // at once.
        PrintRestoreWarning(c.toTrash, err);
        EXPECT_EQ(err.str(), std::string("zephyrcask-cli: a restore overwrites the originals with their backed-up "
                                         "copies: whatever was saved to them since the last backup is lost (see its "
                                         "date with: zephyrcask-cli log). ") +
                                 c.last);
    }
}
