/*
 * Checks a flat picture button through its state accessors and its painting. The checks cover the
 * frame, hot and pressed flags and chosen picture after each mouse and focus step, where the
 * picture sits and how it shifts while pressed, that a picture wider than its room is still drawn
 * whole, that loading stops at a missing picture, and that a click which opens a modal dialog lets
 * go of the mouse. CButtonPage builds a shown page in which a second control holds the focus at
 * the start. LookOf gathers a whole look so one comparison covers it, and PrintTo lets gtest print
 * a look that differs.
 */
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "UserInput.h"
#include "controls/CFlatBitmapButton.h"

namespace {

using EPicture = CFlatBitmapButton::EPicture;

// A page with the Backup button and a second control to take the focus away.
struct CButtonPage
{
    // The other control takes strong focus, so clicking it takes the focus from the button; it
    // holds the focus at the start, so the button begins without it.
    CButtonPage() : button(&page), other(&page)
    {
        page.resize(300, 200);
        button.setGeometry(10, 10, 118, 69);
        other.setGeometry(200, 10, 20, 20);
        other.setFocusPolicy(Qt::StrongFocus);
        button.LoadBitmaps(153, 156, 156);
        page.show();
        other.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    QWidget page;
    CFlatBitmapButton button;
    QWidget other;
};

struct CLook
{
    int frame;
    bool hot;
    bool pressed;
    EPicture picture;

    // The defaulted comparison checks all four fields, so a step fails on any one of them.
    bool operator==(const CLook&) const = default;
};

CLook LookOf(const CFlatBitmapButton& button)
{
    return {button.Frame(), button.IsHot(), button.IsPressed(), button.CurrentPicture()};
}

// The picture is printed as its integer value.
void PrintTo(const CLook& look, std::ostream* out)
{
    *out << "{frame " << look.frame << ", hot " << look.hot << ", pressed " << look.pressed << ", picture "
         << static_cast<int>(look.picture) << "}";
}

} // namespace

TEST(FlatBitmapButton, MouseAndFocusDriveTheLook)
{
    const QPoint inside(50, 30);
    const QPoint outside(250, 150);
    const struct
    {
        const char* step;
        std::function<void(CButtonPage&)> act;
        CLook look;
        int clicks;
    } steps[] = {
        {"at rest", [](CButtonPage&) {}, {0, false, false, EPicture::Normal}, 0},
        {"pointer enters", [&](CButtonPage& p) { MoveTo(&p.button, inside); }, {2, true, false, EPicture::Hot}, 0},
        {"pointer leaves", [&](CButtonPage& p) { MoveTo(&p.page, outside); }, {0, false, false, EPicture::Normal}, 0},
        {"left button down without the focus",
         [&](CButtonPage& p) {
             // The button lacks the focus here, yet the expected look is pressed and hot with
             // frame 1, and the following release still counts a click.
             MoveTo(&p.button, inside);
             Press(&p.button, inside);
         },
         {1, true, true, EPicture::Hot},
         0},
        {"released over it", [&](CButtonPage& p) { Release(&p.button, inside); }, {2, true, false, EPicture::Hot}, 1},
        {"down again with the focus",
         [&](CButtonPage& p) { Press(&p.button, inside); },
         {1, false, true, EPicture::Hot},
         1},
        {"released", [&](CButtonPage& p) { Release(&p.button, inside); }, {2, true, false, EPicture::Hot}, 2},
        {"pressed, taken off the button and released outside: no click",
         [&](CButtonPage& p) {
             // The expected look afterwards is a flat frame with neither flag set, while the
             // picture stays Hot until the next step takes the focus away.
             Press(&p.button, inside);
             MoveTo(&p.page, outside);
             Release(&p.page, outside);
         },
         {0, false, false, EPicture::Hot},
         2},
        {"focus lost", [](CButtonPage& p) { Click(&p.other); }, {0, false, false, EPicture::Normal}, 2},
        {"disabled", [](CButtonPage& p) { p.button.setEnabled(false); }, {0, false, false, EPicture::Disabled}, 2},
    };
    // The page is built only after the table; the step lambdas receive it as their argument.
    CButtonPage page;
    QSignalSpy clicks(&page.button, &QAbstractButton::clicked);
    for (const auto& step : steps) {
        step.act(page);
        EXPECT_EQ(LookOf(page.button), step.look) << step.step;
        EXPECT_EQ(clicks.count(), step.clicks) << step.step;
    }
}

TEST(FlatBitmapButton, PictureSitsAfterTheTextAndShiftsWhilePressed)
{
    CButtonPage page;
    // Empty text: 5 pixels of margin and 5 after the text; the 65-pixel face centred in 65 pixels of room.
    EXPECT_EQ(page.button.PictureOrigin(), QPoint(10, 2));
    Click(&page.button); // the focus first: a press on a button without it only takes it
    Press(&page.button, QPoint(50, 30));
    // While pressed, the picture moves one pixel right and one down, from (10, 2) to (11, 3).
    EXPECT_EQ(page.button.PictureOrigin(), QPoint(11, 3));
    Release(&page.button, QPoint(50, 30));
    page.button.setEnabled(false);
    Press(&page.button, QPoint(50, 30));
    EXPECT_EQ(page.button.PictureOrigin(), QPoint(10, 2)) << "a disabled button does not move";
    Release(&page.button, QPoint(50, 30));
}

TEST(FlatBitmapButton, PictureWiderThanTheRoomAfterTheTextIsDrawnWhole)
{
    // The RESTORE! button: 82 by 65 pixels, a 70-pixel picture, 72 pixels inside the margins.
    CButtonPage page;
    page.button.setGeometry(10, 10, 82, 65);
    page.button.LoadBitmaps(163, 161, 161);
    // The margins leave 72 columns inside, from x 5 to x 76, so a 70-column picture needs an
    // origin x between 5 and 7.
    const QRect inside = page.button.rect().adjusted(5, 2, -5, -2);
    EXPECT_GE(page.button.PictureOrigin().x(), inside.left());
    EXPECT_LE(page.button.PictureOrigin().x() + 70, inside.right() + 1);

    // What is painted shows the picture's last column.
    const QImage painted = page.button.grab().toImage();
    const QImage picture(QStringLiteral(":/pictures/163.png"));
    const QPoint origin = page.button.PictureOrigin();
    int sameInLastColumn = 0;
    for (int y = 0; y < picture.height(); ++y)
        sameInLastColumn += painted.pixel(origin.x() + 69, origin.y() + y) == picture.pixel(69, y) ? 1 : 0;
    // More than half of the rows must match, so a clipped last column fails.
    EXPECT_GT(sameInLastColumn, picture.height() / 2);
}

TEST(FlatBitmapButton, LoadBitmapsStopsAtTheFirstMissingPicture)
{
    QWidget page;
    CFlatBitmapButton button(&page);
    // An id without a picture makes LoadBitmaps fail and leaves no picture chosen.
    EXPECT_FALSE(button.LoadBitmaps(999, 156, 156));
    EXPECT_EQ(button.CurrentPicture(), EPicture::None);
    EXPECT_TRUE(button.LoadBitmaps(163, 0, 0));
    // With the focus, the button would show its hot picture if it had one.
    button.setFocus();
    EXPECT_EQ(button.CurrentPicture(), EPicture::Normal) << "without a hot picture the normal one stands in";
}

TEST(FlatBitmapButton, AClickThatOpensADialogLeavesTheMouseToTheOtherControls)
{
    // The RESTORE! button asks before it acts; after the question a click elsewhere reaches its control.
    QWidget page;
    page.resize(300, 200);
    CFlatBitmapButton button(&page);
    button.setGeometry(10, 10, 82, 65);
    button.LoadBitmaps(163, 161, 161);
    QPushButton other(QStringLiteral("Delete log record"), &page);
    other.setGeometry(150, 10, 120, 30);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The click opens a modal dialog that WhenModal accepts, so exec returns while the button's
    // click is still being handled.
    QObject::connect(&button, &QAbstractButton::clicked, &page, [&page] {
        QDialog question(&page);
        WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        question.exec();
    });
    QSignalSpy restores(&button, &QAbstractButton::clicked);
    QSignalSpy deletes(&other, &QAbstractButton::clicked);
    MoveTo(&button, QPoint(40, 30));
    Click(&button, QPoint(40, 30));
    ASSERT_EQ(restores.count(), 1);
    MoveTo(&other, other.rect().center());
    Click(&other);
    EXPECT_EQ(deletes.count(), 1);
    EXPECT_EQ(restores.count(), 1);
    // After the dialog, the click went to the other control and the button's frame is back to
    // flat.
    EXPECT_EQ(button.Frame(), CFlatBitmapButton::kFlat);
}
