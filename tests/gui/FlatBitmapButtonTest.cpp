#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/CFlatBitmapButton.h"

namespace {

using EPicture = CFlatBitmapButton::EPicture;

// A page with the Backup button and a second control to take the focus away.
struct CButtonPage
{
    CButtonPage() : button(&page), other(&page)
    {
        page.resize(300, 200);
        button.setGeometry(10, 10, 113, 69);
        other.setGeometry(200, 10, 20, 20);
        other.setFocusPolicy(Qt::StrongFocus);
        button.LoadBitmaps(153, 156, 156);
        page.show();
        other.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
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

    bool operator==(const CLook&) const = default;
};

CLook LookOf(const CFlatBitmapButton& button)
{
    return {button.Frame(), button.IsHot(), button.IsPressed(), button.CurrentPicture()};
}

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
        {"pointer enters",
         [&](CButtonPage& p) { QTest::mouseMove(&p.button, inside); },
         {2, true, false, EPicture::Hot},
         0},
        {"pointer leaves",
         [&](CButtonPage& p) { QTest::mouseMove(&p.button, p.button.mapFrom(&p.page, outside)); },
         {0, false, false, EPicture::Normal},
         0},
        {"left button down without the focus",
         [&](CButtonPage& p) { QTest::mousePress(&p.button, Qt::LeftButton, {}, inside); },
         {1, true, true, EPicture::Hot},
         0},
        {"released over it",
         [&](CButtonPage& p) { QTest::mouseRelease(&p.button, Qt::LeftButton, {}, inside); },
         {2, true, false, EPicture::Hot},
         1},
        {"down again with the focus",
         [&](CButtonPage& p) { QTest::mousePress(&p.button, Qt::LeftButton, {}, inside); },
         {1, false, true, EPicture::Hot},
         1},
        {"released",
         [&](CButtonPage& p) { QTest::mouseRelease(&p.button, Qt::LeftButton, {}, inside); },
         {2, true, false, EPicture::Hot},
         2},
        {"focus lost", [](CButtonPage& p) { p.other.setFocus(); }, {0, false, false, EPicture::Normal}, 2},
        {"disabled", [](CButtonPage& p) { p.button.setEnabled(false); }, {0, false, false, EPicture::Disabled}, 2},
    };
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
    QTest::mousePress(&page.button, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(page.button.PictureOrigin(), QPoint(11, 3));
    QTest::mouseRelease(&page.button, Qt::LeftButton, {}, QPoint(50, 30));
    page.button.setEnabled(false);
    QTest::mousePress(&page.button, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(page.button.PictureOrigin(), QPoint(10, 2)) << "a disabled button does not move";
}

TEST(FlatBitmapButton, LoadBitmapsStopsAtTheFirstMissingPicture)
{
    QWidget page;
    CFlatBitmapButton button(&page);
    EXPECT_FALSE(button.LoadBitmaps(999, 156, 156));
    EXPECT_EQ(button.CurrentPicture(), EPicture::None);
    EXPECT_TRUE(button.LoadBitmaps(163, 0, 0));
    button.setFocus();
    EXPECT_EQ(button.CurrentPicture(), EPicture::Normal) << "without a hot picture the normal one stands in";
}
