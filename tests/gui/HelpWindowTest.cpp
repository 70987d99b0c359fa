#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "CAppFixture.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "controls/CHelpWindow.h"

namespace {

using HelpWindowTest = CAppFixture;

QList<CHelpWindow*> ShownHelpWindows()
{
    QList<CHelpWindow*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* help = dynamic_cast<CHelpWindow*>(widget); help != nullptr && help->isVisible())
            shown.append(help);
    }
    return shown;
}

// The manual's text, and every picture it shows loaded: no picture may be a broken-image box.
void ExpectTheManual(const CHelpWindow& help)
{
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Zephyrcask help"));
    const QTextDocument* page = help.Browser()->document();
    EXPECT_TRUE(page->toPlainText().contains(
        QStringLiteral("Zephyrcask copies the files and folders you choose to a place of your choice")));
    int pictures = 0;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            const QVariant data = page->resource(QTextDocument::ImageResource, QUrl(name));
            const QImage picture = data.typeId() == QMetaType::QByteArray ? QImage::fromData(data.toByteArray())
                                                                          : qvariant_cast<QImage>(data);
            EXPECT_EQ(picture.size(), QSize(426, 451)) << name.toStdString();
            ++pictures;
        }
    }
    EXPECT_EQ(pictures, 4) << "a picture of each tab";
}

// Help opens the manual in the program's own window, from the menu and with F1, with no browser or
// desktop URL handler; asking again brings the same window back rather than a second one.
TEST_F(HelpWindowTest, HelpMenuAndF1ShowTheManualWithItsPictures)
{
    ASSERT_TRUE(Start());
    ChooseMenuItem(QStringLiteral("Help"), QStringLiteral("Help"));
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownHelpWindows().size() == 1; }));
    ExpectTheManual(*ShownHelpWindows()[0]);
    EXPECT_TRUE(m_messages.Shown().empty());

    ASSERT_TRUE(QTest::qWaitForWindowActive(ShownHelpWindows()[0]));
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownHelpWindows().isEmpty(); }));

    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    Key(Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownHelpWindows().size() == 1; }));
    ExpectTheManual(*ShownHelpWindows()[0]);
    Key(Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(ShownHelpWindows().size(), 1);
}

// A link of the manual's contents, clicked, shows its section in the same window.
TEST_F(HelpWindowTest, ContentsLinkShowsItsSection)
{
    ASSERT_TRUE(Start());
    ChooseMenuItem(QStringLiteral("Help"), QStringLiteral("Help"));
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownHelpWindows().size() == 1; }));
    QTextBrowser* browser = ShownHelpWindows()[0]->Browser();
    const QTextCursor link = browser->document()->find(QStringLiteral("Log / Restore"));
    ASSERT_FALSE(link.isNull());
    ASSERT_TRUE(link.charFormat().isAnchor());
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);

    QTextCursor inLink = link;
    inLink.setPosition(link.selectionStart() + 2);
    Click(browser->viewport(), browser->cursorRect(inLink).center());
    const QTextBlock heading = browser->document()->find(QStringLiteral("Log / Restore"), link).block();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->verticalScrollBar()->value() > 0; }));
    // The section's heading is at the top of the view.
    EXPECT_NEAR(browser->verticalScrollBar()->value(),
                browser->document()->documentLayout()->blockBoundingRect(heading).top(), 2.0);
    EXPECT_EQ(ShownHelpWindows().size(), 1);
}

} // namespace
