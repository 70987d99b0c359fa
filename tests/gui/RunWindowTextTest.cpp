/*
 * Checks that ReportBox and QuestionBox turn each sample run report and each sample run question
 * into the exact message box the window shows. Each test keeps a map from sample name to the box
 * it expects and compares its size with the sample list's, which catches a missing or extra
 * sample. It then looks up every sample by name and compares the built box field by field. Report
 * boxes carry an information or exclamation icon, while every question must be a yes/no box with a
 * question icon.
 */
#include <gtest/gtest.h>
#include <map>

#include "pages/RunWindowText.h"
#include "platform/CMessageBoxService.h"
#include "support/RunOutcomeSamples.h"

namespace {

// Shared by the "empty backup" and "empty restore" entries. Texts are compared exactly, so the tab
// and space runs before each newline are part of the expected value.
const char* const kEmptyProfile = "This is currently an empty profile. Click on the\t\t\t\t  \n"
                                  "DEFINE tab to select files or folders to add to\t\t\t\t  \n"
                                  "this profile definition.";
// A std::string, not a const char*, so that operator+ can build the question texts from it. Its
// last line ends in padding but no newline, so each sentence appended to it starts with "\n".
const std::string kRestoreWarning = "Restoring a profile will OVERWRITE any files that\t\t\t\t\t\t  \n"
                                    "currently exist in the original locations with the\t\t\t\t\t\t  \n"
                                    "backed-up copies that were saved previously. Any new\t\t\t\t\t\t  \n"
                                    "data saved to these original file locations since the\t\t\t\t\t\t  \n"
                                    "profile backup date will be lost forever! Please check\t\t\t\t\t\t  \n"
                                    "the Backup/Restore Log for the profile name currently\t\t\t\t\t\t  \n"
                                    "selected to verify its last backup date.\t\t\t\t\t\t  ";
// The two leading newlines leave a blank line between the warning and the question.
const char* const kRestoreQuestion = "\n\nAre you sure you want to restore this profile ?";

} // namespace

TEST(RunWindowText, EachReportIsTheBoxTheWindowShows)
{
    // Details stay empty except in "three problems". There the text ends with the count, and the
    // details hold one line per shown problem plus a summary line. That count is 3: two listed
    // problems plus the "1 more" line.
    const std::map<std::string, CRunBox> expected = {
        {"empty backup", {"INFO BOX", kEmptyProfile, "", MB_ICONINFORMATION}},
        {"empty restore", {"INFO BOX", kEmptyProfile, "", MB_ICONINFORMATION}},
        {"backup without a profile",
         {"No profile selected",
          "A Backup profile has not been selected.\t\t\t\t  \nClick on the Profiles tab and select an\t\t\t\t  \n"
          "existing profile or create a new profile.",
          "", MB_ICONINFORMATION}},
        {"restore without a profile",
         {"No profile selected",
          "A profile has not been selected.\t\t\t\t  \nClick on the Profiles tab and select an\t\t\t\t  \n"
          "existing profile or create a new profile.",
          "", MB_ICONINFORMATION}},
        {"missing source",
         {"File not found", "Cannot find /home/ann/gone.txt ! File not saved.", "", MB_ICONEXCLAMATION}},
        {"shared copy",
         {"Copy refused",
          "Cannot copy /home/ann/two/report ! File not saved.\nThe earlier item /home/ann/one/report already copies to "
          "/save/report; one copy would overwrite the other.",
          "", MB_ICONEXCLAMATION}},
        {"copy inside the original",
         {"Copy refused", "Cannot copy /data ! File not saved.\nIts copy would lie inside the original.", "",
          MB_ICONEXCLAMATION}},
        {"original inside the copy",
         {"Copy refused", "Cannot copy /data ! File not saved.\nThe original lies inside the place of its copy.", "",
          MB_ICONEXCLAMATION}},
        {"copy is the original",
         {"Copy refused", "Cannot copy /data ! File not saved.\nIts copy would be the original itself.", "",
          MB_ICONEXCLAMATION}},
        {"drive elsewhere",
         {"Drive not there",
          "Cannot copy /home/ann/note ! File not saved.\nThe drive holding /media/stick is not there. It now lies on "
          "another drive than the one its copy was made on: plug that drive in, or mount it there.",
          "", MB_ICONEXCLAMATION}},
        {"one problem",
         {"Copy failed", "Cannot copy /home/ann/a ! File not saved.\nAccess to /locked/a was denied.", "",
          MB_ICONEXCLAMATION}},
        {"three problems",
         {"Copy failed", "Cannot copy /save/Docs ! File not saved.\n3 problems were found in this item:",
          "Access to /home/ann/Docs/a was denied.\n/save/Docs/b changed while it was copied; its old copy was kept.\n"
          "1 more problems were found in this item.\n",
          MB_ICONEXCLAMATION}},
    };
    const std::vector<CSampleReport> samples = SampleReports();
    // EXPECT rather than ASSERT, so a count mismatch still lets the loop below name the samples
    // that do or do not match.
    EXPECT_EQ(samples.size(), expected.size()) << "a box for each report, and a report for each box";
    for (const CSampleReport& sample : samples) {
        SCOPED_TRACE(sample.strName);
        // Stops the test at the first sample with no expected entry, before at() would throw
        // std::out_of_range.
        ASSERT_EQ(expected.count(sample.strName), 1u);
        const CRunBox& want = expected.at(sample.strName);
        const CRunBox box = ReportBox(sample.report);
        // Comparing the fields one by one, under the sample name from SCOPED_TRACE, shows exactly
        // which part of which box differs.
        EXPECT_EQ(box.strCaption, want.strCaption);
        EXPECT_EQ(box.strText, want.strText);
        EXPECT_EQ(box.strDetails, want.strDetails);
        EXPECT_EQ(box.nType, want.nType);
    }
}

TEST(RunWindowText, EachQuestionIsAYesNoBoxInTheWindowsWords)
{
    // Each entry holds only the caption and text, because the box type is the same for every
    // question. The two restore entries share the warning and the question, and differ only in the
    // sentence about deleting for good or moving to the Trash.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"restore deleting for good",
         {"****** WARNING ******",
          kRestoreWarning + "\nWhat it replaces or removes is deleted for good." + kRestoreQuestion}},
        {"restore into the Trash",
         {"****** WARNING ******",
          kRestoreWarning +
              "\nWhat it replaces or removes goes to the Trash, from\nwhere it can be put back; on a drive without "
              "one,\nyou are asked first." +
              kRestoreQuestion}},
        {"backup emptying the copy",
         {"Empty folder", "The folder /mnt/usb is empty, but its copy /save/usb is not.\nIf the folder is on a drive "
                          "that is not mounted, emptying the copy loses it.\n\nEmpty the copy ?"}},
        {"restore emptying the original",
         {"Empty folder",
          "The copy /mnt/usb/Letters is empty, but its original /home/ann/Letters is not.\nIf the copy "
          "is on a drive that is not mounted, emptying the original loses it.\n\nEmpty the original ?"}},
        {"file over a folder",
         {"Copy", "/save/item is a folder, but /home/ann/item is a file.\n\nReplace the folder with the file ?"}},
        {"folder over a file",
         {"Copy", "/save/item is a file, but /home/ann/item is a folder.\n\nReplace the file with the folder ?"}},
        {"file over a broken link",
         {"Copy", "/save/item is a link, but /home/ann/item is a file.\n\nReplace the link with the file ?"}},
        {"no Trash",
         {"No Trash", "The drive of /home/ann/Letters has no Trash, so what this run replaces or removes there could "
                      "not be put back.\n\nDelete it for good ?"}},
        {"folder not there",
         {"Folder not there", "The folder /media/stick/Backups is not there.\nIf it is on a drive that is not plugged "
                              "in, the copy would fill the wrong disk.\n\nCreate the folder ?"}},
    };
    const std::vector<CSampleQuestion> samples = SampleQuestions();
    EXPECT_EQ(samples.size(), expected.size()) << "a box for each question, and a question for each box";
    for (const CSampleQuestion& sample : samples) {
        SCOPED_TRACE(sample.strName);
        ASSERT_EQ(expected.count(sample.strName), 1u);
        const CRunBox box = QuestionBox(sample.question);
        EXPECT_EQ(box.strCaption, expected.at(sample.strName).first);
        EXPECT_EQ(box.strText, expected.at(sample.strName).second);
        // The flags are ORed together, and the test demands exact equality, so an extra flag or a
        // different button set fails.
        EXPECT_EQ(box.nType, MB_YESNO | MB_ICONQUESTION);
    }
}
