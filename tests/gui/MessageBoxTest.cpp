/*
 * Shows the application's Qt message boxes over a small owner window and inspects them while they
 * are modal. WhenModal registers a check that runs once the box is up; the check reads the box's
 * widgets, takes a screenshot and ends the box with a key. The Show or ShowWithDetails call that
 * follows then returns the button that key chose. CClosedAtTheEnd closes a box still open when a
 * check returns early, so a failed assertion does not leave the test stuck in the modal loop.
 */
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "UserInput.h"
#include "pages/RunWindowText.h"
#include "qtbase/CQtMessageBox.h"

namespace {

// A window for the boxes to stand over, as the main window does.
struct COwner
{
    COwner()
    {
        // The owner is shown and waited for until it is active, so each box opens over an active
        // window.
        window.resize(300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

// The lines as the box should show them: each without the tabs and spaces that pad it.
QStringList ShownLines(const std::string& text)
{
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    // Only trailing tabs and spaces are chopped; padding inside or before a line's text stays.
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char('\t')) || line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines;
}

// How many lines the text takes when laid out in a label's font and width, wrapping at words.
int LinesAtWidth(const QString& text, const QFont& font, int width)
{
    // Lays the text out with word wrap and gives each new line the full width until the layout
    // runs out of text; the count is how many QTextLines that took, so 1 means the text fits
    // unbroken.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The first child of type T, in findChildren order, that the predicate accepts; null when none
// does.
template <typename T> T* ChildWhere(QWidget* box, const std::function<bool(const T*)>& wanted)
{
    for (T* child : box->findChildren<T*>()) {
        if (wanted(child))
            return child;
    }
    return nullptr;
}

const char* const kCaption = "****** WARNING ******";

// Whatever a check inside a box finds, the box is gone when it is done, so the test goes on.
struct CClosedAtTheEnd
{
    explicit CClosedAtTheEnd(QWidget* box) : m_pBox(box) {}
    ~CClosedAtTheEnd()
    {
        // Closes only a box still visible, so it does nothing when a key has already ended the
        // box.
        if (m_pBox->isVisible())
            m_pBox->close();
    }
    QWidget* m_pBox;
};

} // namespace

TEST(MessageBox, EachLineOfAPaddedTextStaysOneLineOnTheScreen)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"restore-warning", RestoreWarningText(true)},
        {"long-path", "You have selected folder\t\t                \n"
                      "/home/someone/a/rather/deep/folder/of/backups/made/on/the/first/day/of/every/month/since/2019"
                      "\t\t\t\t\t    \nas the Zephyrcask database folder.\t\t\t\t\t    \nIs this correct ?"},
    };
    COwner owner;
    CQtMessageBox boxes(&owner.window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = ShownLines(c.text);
        WhenModal([&](QWidget* box) {
            const CClosedAtTheEnd closing(box);
            // The label is found by the text of its first shown line rather than by an object
            // name.
            auto* label = ChildWhere<QLabel>(box, [&](const QLabel* l) { return l->text().startsWith(lines[0]); });
            ASSERT_NE(label, nullptr);
            Screenshot(box, QStringLiteral("message-box-") + QLatin1String(c.name));
            // The label holds exactly the trimmed lines, so all trailing padding was dropped.
            EXPECT_EQ(label->text().split(QLatin1Char('\n')), lines);
            // Each line must fit the label's content width without wrapping; a failure prints the
            // line and that width.
            const int width = label->contentsRect().width();
            for (const QString& line : lines)
                EXPECT_EQ(LinesAtWidth(line, label->font(), width), 1) << line.toStdString() << " in " << width;
            EXPECT_GE(label->height(), lines.size() * label->fontMetrics().lineSpacing()) << "no line is cut off";
            // Return takes the default button, which the Show call below expects to be Yes.
            Key(Qt::Key_Return);
        });
        // Show runs the modal loop, and the WhenModal check runs inside it and ends it.
        EXPECT_EQ(boxes.Show(kCaption, c.text, MB_YESNO | MB_ICONQUESTION), IDYES);
    }
}

TEST(MessageBox, DetailsAreAFixedPitchListOfThousandsOfLinesThatGrowsWithTheBox)
{
    std::string details;
    // 3000 lines, each a two-space indent, an action word padded with spaces, and a path.
    for (int i = 0; i < 3000; ++i)
        details += "  replace       /home/someone/Letters/letter-" + std::to_string(i) + ".odt\n";
    COwner owner;
    CQtMessageBox boxes(&owner.window);
    WhenModal([&](QWidget* box) {
        const CClosedAtTheEnd closing(box);
        // The details list stays hidden until the button whose text starts with Show is clicked.
        auto* open = ChildWhere<QPushButton>(
            box, [](const QPushButton* b) { return b->text().startsWith(QLatin1String("Show")); });
        ASSERT_NE(open, nullptr);
        Click(open);
        auto* list = box->findChild<QTextEdit*>();
        ASSERT_TRUE(list != nullptr && list->isVisible());
        Screenshot(box, QStringLiteral("message-box-details"));
        EXPECT_TRUE(QFontInfo(list->font()).fixedPitch()) << list->font().family().toStdString();
        EXPECT_GE(list->document()->blockCount(), 3000);
        const int lineHeight = list->fontMetrics().lineSpacing();
        EXPECT_GE(list->viewport()->height(), 20 * lineHeight) << "about 20 lines show";

        // Smaller by the grip in the box's corner, then larger again: the list takes all the box gains or
        // loses. (Smaller first: the screen may have no room beside the box.)
        auto* grip = box->findChild<QSizeGrip*>();
        ASSERT_TRUE(grip != nullptr && grip->isVisible());
        // Presses the grip's center, mapped into box coordinates, drags it by the offset and
        // returns how much the box and the list each changed; equal changes mean the list takes
        // all of the box's change.
        const auto dragCorner = [&](QPoint by) {
            const QSize boxBefore = box->size();
            const QSize listBefore = list->size();
            const QPoint corner = grip->mapTo(box, grip->rect().center());
            Press(box, corner);
            MoveTo(box, corner + by);
            Release(box, corner + by);
            return std::pair{box->size() - boxBefore, list->size() - listBefore};
        };
        const auto [shrunk, listShrunk] = dragCorner(QPoint(-80, -120));
        // At least 100 of the 120 pixels dragged must reach the box's height.
        EXPECT_LE(shrunk.height(), -100);
        EXPECT_EQ(listShrunk, shrunk);
        const auto [grown, listGrown] = dragCorner(QPoint(80, 120));
        EXPECT_GE(grown.height(), 100);
        EXPECT_EQ(listGrown, grown);

        // The keyboard reaches the list and its last line.
        Click(list->viewport(), QPoint(10, 10));
        Key(Qt::Key_End);
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        // Escape must give No, as the ShowWithDetails call below checks.
        Key(Qt::Key_Escape);
    });
    EXPECT_EQ(boxes.ShowWithDetails(kCaption, RestoreWarningText(true), details, MB_YESNO | MB_ICONQUESTION),
              IDNO);
}
