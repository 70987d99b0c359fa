#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "CAppFixture.h"
#include "FolderPicker.h"
#include "Screenshots.h"
#include "UserInput.h"
#include "app/CZephyrcaskView.h"
#include "engine/VersionHistory.h"
#include "pages/CLogRestorePage.h"
#include "support/VersionedBackups.h"

namespace {

const QString kCommand = QStringLiteral("Restore an earlier version...");

// A profile "Docs" whose folder docs was backed up twice into save/docs keeping versions: letter.txt held
// "old letter" at the first backup and "new letter" at the second, as it does now.
class EarlierVersionTest : public CAppFixture
{
public:
    void StartWithTwoBackups(const std::vector<CLogRecord>& log = {})
    {
        m_files.CreateFile("docs/letter.txt", "old letter", 1000000000);
        m_files.CreateFile("docs/notes/a.txt", "a", 1000000000);
        std::string stamp;
        ASSERT_TRUE(BackUpKeepingVersions(Original(), Copy(), 1797130800, &stamp).bSucceeded);
        m_files.CreateFile("docs/letter.txt", "new letter", 1000000100);
        ASSERT_TRUE(BackUpKeepingVersions(Original(), Copy(), 1797217200, &stamp).bSucceeded);
        WriteEarlierSession({{"Docs", {{Original(), Copy(), EItemKind::Folder}}, {}}}, log);
        ASSERT_TRUE(Start());
        OpenProfile(QStringLiteral("Docs"));
    }

    std::string Original() const { return m_files.Path("docs"); }
    std::string Copy() const { return m_files.Path("save/docs"); }

    // In the dialog, as a person: clicks the first backup (the older, listed last), opens the profile's
    // folder with a double click, and ticks the entry name with Space.
    static void TickInFirstBackup(QWidget* dialog, const QString& name)
    {
        auto* backups = dialog->findChild<QListWidget*>(QStringLiteral("backupList"));
        ASSERT_TRUE(QTest::qWaitFor([backups] { return backups->count() == 2; }));
        ClickRow(backups, 1);
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("entryTree"));
        ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->topLevelItemCount() == 1; }));
        QTreeWidgetItem* folder = tree->topLevelItem(0);
        DoubleClickItem(tree, folder);
        ASSERT_TRUE(QTest::qWaitFor([folder] { return folder->childCount() == 2; }));
        QTreeWidgetItem* entry = folder->child(0)->text(0) == name ? folder->child(0) : folder->child(1);
        ASSERT_EQ(entry->text(0), name);
        EXPECT_EQ(entry->text(3), QStringLiteral("changed since"));
        ClickItem(tree, entry);
        Key(Qt::Key_Space);
        EXPECT_EQ(entry->checkState(0), Qt::Checked);
        Screenshot(dialog, QStringLiteral("earlier-version"));
    }
};

} // namespace

// From the File menu a ticked file is made in a chosen folder as it was then; a second time the name is
// there already, and nothing is made.
TEST_F(EarlierVersionTest, FromTheFileMenuATickedFileIsMadeInAChosenFolderAsItWasThen)
{
    StartWithTwoBackups();
    const std::string into = m_files.CreateDir("restored");
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_messages.Clear();
        WhenModal([into](QWidget* dialog) {
            TickInFirstBackup(dialog, QStringLiteral("letter.txt"));
            AnswerPicker(into);
            Click(dialog->findChild<QWidget*>(QStringLiteral("restoreChosenTo")));
            Click(dialog->findChild<QWidget*>(QStringLiteral("closeButton")));
        });
        ChooseMenuItem(QStringLiteral("File"), kCommand);
        ASSERT_EQ(m_messages.Shown().size(), 1U);
        EXPECT_EQ(m_messages.Shown()[0].strCaption, "Restore an earlier version");
    }
    EXPECT_EQ(m_messages.Shown()[0].strText.rfind("\"letter.txt\" is in " + into + " already", 0), 0U)
        << m_messages.Shown()[0].strText;
    EXPECT_EQ(ReadWholeFile(into + "/letter.txt"), "old letter");
    EXPECT_EQ(ListFolder(into), "letter.txt");
    EXPECT_EQ(ReadWholeFile(Original() + "/letter.txt"), "new letter") << "the original is left alone";
}

// From a record of the opened profile in the log, a ticked file goes back over its original after the
// restore warning; what it replaced goes to the Trash, and the rebuilt file it came from goes again.
TEST_F(EarlierVersionTest, FromALogRecordATickedFileGoesBackOverItsOriginalAndTheNewerOneToTheTrash)
{
    StartWithTwoBackups({{"B", "12/13/2026 3:0:0", "Docs", "0", "1"}});
    ShowTab(3);
    WhenPopup([this](QWidget* popup) {
        auto* menu = static_cast<QMenu*>(popup);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text().remove(QLatin1Char('&')), kCommand);
        WhenModal([this](QWidget* dialog) {
            TickInFirstBackup(dialog, QStringLiteral("letter.txt"));
            m_messages.QueueAnswer(IDYES);
            Click(dialog->findChild<QWidget*>(QStringLiteral("restoreChosen")));
            Key(Qt::Key_Escape); // closes it, as Escape closes any dialog
        });
        Click(menu, menu->actionGeometry(menu->actions()[0]).center());
    });
    RightClickRow(View().LogRestorePage()->RecordList(), 0);

    EXPECT_EQ(ReadWholeFile(Original() + "/letter.txt"), "old letter");
    EXPECT_EQ(ReadWholeFile(m_files.Path("data/Trash/files/letter.txt")), "new letter");
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "****** WARNING ******");
    EXPECT_NE(m_messages.Shown()[0].strDetails.find(Original() + "/letter.txt"), std::string::npos)
        << m_messages.Shown()[0].strDetails;
    EXPECT_EQ(ReadWholeFile(Original() + "/notes/a.txt"), "a") << "what was not ticked is left alone";
    const std::string versions = ListFolder(VersionsFolderOf(Copy()));
    EXPECT_EQ(versions.find(".as-of-"), std::string::npos) << versions;
}
