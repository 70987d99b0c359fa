/*
 * Runs a Backup button, on a small page after a text field in the tab order, through a table of
 * keyboard and mouse steps. After each step it checks that three things agree: whether the painted
 * button shows the focus ring, whether the button has the focus, and how many clicks it has sent
 * so far. ShowsFocusRing judges the ring from a grab of the button's painting rather than from its
 * state. All steps share one page, button and click spy, so each starts where the last one left
 * off and their order matters.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "UserInput.h"
#include "controls/CFlatBitmapButton.h"

namespace {

// The dotted ring, seen in the painted button: pixels of the text colour along its top edge.
bool ShowsFocusRing(const CFlatBitmapButton& button, const QImage& painted)
{
    // Grabbed images hold device pixels, so FocusRing's layout coordinates are scaled by this
    // ratio before any pixel is read.
    const qreal ratio = button.devicePixelRatioF();
    const QRect ring = button.FocusRing();
    const QColor ink = button.palette().windowText().color();
    // The edge's pixels: a layout pixel of the ring's width at the screen's scale.
    const QRect edge = QRectF(QPointF(ring.left(), ring.top() - 0.5) * ratio, QSizeF(ring.width(), 1) * ratio).toRect();
    int inked = 0;
    for (int x = edge.left(); x <= edge.right(); ++x) {
        bool any = false;
        for (int y = edge.top(); y <= edge.bottom(); ++y)
            any = any || QColor(painted.pixel(x, y)) == ink;
        inked += any ? 1 : 0;
    }
    // More than a quarter of the columns must hold ink. A dotted ring inks about every other
    // column, so on a 128-column edge 33 or more columns are needed, which stray pixels fall short
    // of.
    return inked > edge.width() / 4;
}

} // namespace

TEST(FlatBitmapButtonFocus, TheKeyboardFocusShowsARingAndSpaceClicks)
{
    // The Backup button, and a field before it in the tab order.
    QWidget page;
    page.resize(300, 200);
    QLineEdit field(&page);
    field.setGeometry(10, 100, 100, 20);
    CFlatBitmapButton button(&page);
    button.setGeometry(150, 10, 128, 78);
    ASSERT_TRUE(button.LoadBitmaps(153, 156, 156));
    // Tab from the field then lands on the button.
    QWidget::setTabOrder(&field, &button);
    page.show();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The spy counts clicks over all the steps, so each step's clicks value is a running total.
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    const QPoint inside(60, 40);
    const struct
    {
        const char* step;
        std::function<void()> act;
        bool ring;
        int clicks;
        const char* screenshot = nullptr;
    } steps[] = {
        {"at rest", [] {}, false, 0},
        {"the pointer over it shows the hot picture, not the ring", [&] { MoveTo(&button, inside); }, false, 0},
        {"Tab to it",
         [&] {
             // The pointer leaves the button first, so this step judges the ring by the focus
             // alone.
             MoveTo(&page, QPoint(5, 190));
             Key(Qt::Key_Tab);
         },
         true, 0, "backup-button-with-focus"},
        {"Space clicks it", [] { Key(Qt::Key_Space); }, true, 1},
        {"Space again", [] { Key(Qt::Key_Space); }, true, 2},
        {"Tab away", [] { Key(Qt::Key_Tab); }, false, 2},
        {"a click gives it the focus too",
         [&] {
             MoveTo(&button, inside);
             Click(&button, inside);
         },
         true, 3},
        {"Shift+Tab away", [] { Key(Qt::Key_Tab, Qt::ShiftModifier); }, false, 3},
    };
    for (const auto& step : steps) {
        step.act();
        const QImage painted = step.screenshot != nullptr ? Screenshot(&button, QString::fromLatin1(step.screenshot))
                                                          : button.grab().toImage();
        EXPECT_EQ(ShowsFocusRing(button, painted), step.ring) << step.step;
        // The ring is expected exactly when the button has the focus.
        EXPECT_EQ(button.hasFocus(), step.ring) << step.step;
        EXPECT_EQ(clicks.count(), step.clicks) << step.step;
    }
}
