#include <QApplication>
#include <QTabBar>
#include <functional>
#include <gtest/gtest.h>

#include "CAppFixture.h"
#include "Screenshots.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFlatBitmapButton.h"
#include "controls/CPictureLabel.h"

// The window as each screen scale shows it: the ctest entries GuiScale.1x, GuiScale.1.5x and GuiScale.2x
// run these with QT_SCALE_FACTOR set, and leave the screenshots in the build tree's screenshots/ folder.
class ScaledWindowTest : public CAppFixture
{
protected:
    // The file the artwork tool painted for this device pixel ratio.
    static QImage PictureFile(const char* name, qreal ratio)
    {
        const char* suffix = ratio == 2 ? "@2x" : ratio == 1.5 ? "@1.5x" : "";
        return QImage(
            QStringLiteral(":/pictures/%1%2.png").arg(QString::fromLatin1(name), QString::fromLatin1(suffix)));
    }

    // The picture at layout point at of window is painted from the file drawn for the window's scale, not
    // enlarged from the 1x one.
    static void ExpectSharpPicture(const QImage& window, qreal ratio, const char* name, QPoint at)
    {
        SCOPED_TRACE(name);
        const QPoint near = at * ratio;
        const int radius = static_cast<int>(2 * ratio);
        EXPECT_GT(BestMatch(window, PictureFile(name, ratio), near, radius), 0.95);
        if (ratio == 1)
            return;
        const QImage small = PictureFile(name, 1);
        const QSize enlarged = small.size() * ratio;
        for (const Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation})
            EXPECT_LT(BestMatch(window, small.scaled(enlarged, Qt::IgnoreAspectRatio, mode), near, radius), 0.8);
    }
};

TEST_F(ScaledWindowTest, EachTabKeepsItsLayoutSizeAndPaintsThePicturesDrawnForTheScale)
{
    ASSERT_TRUE(Start());
    const qreal ratio = Frame().devicePixelRatioF();
    const struct
    {
        int tab;
        const char* picture;               // or none
        std::function<QPoint()> pictureAt; // in the window, in layout pixels
    } tabs[] = {
        {0, "135",
         [this] {
             const auto* label = View().findChild<CPictureLabel*>();
             return label->mapTo(&Frame(), label->contentsRect().topLeft());
         }},
        {1, nullptr, nullptr},
        {2, "153",
         [this] {
             const auto* button = View().findChild<CFlatBitmapButton*>(QStringLiteral("backupButton"));
             return button->mapTo(&Frame(), button->PictureOrigin());
         }},
        {3, "163",
         [this] {
             const auto* button = View().findChild<CFlatBitmapButton*>(QStringLiteral("restoreButton"));
             return button->mapTo(&Frame(), button->PictureOrigin());
         }},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        ShowTab(t.tab);
        MoveTo(View().TabBar(), QPoint(1, 1)); // the pointer off the buttons: their normal pictures show
        const QImage window = Screenshot(&Frame(), QStringLiteral("tab-%1").arg(t.tab));
        EXPECT_EQ(window.size(), QSize(426, 451) * ratio) << "the layout is the same at every scale";
        if (t.picture != nullptr)
            ExpectSharpPicture(window, ratio, t.picture, t.pictureAt());
    }
}

TEST_F(ScaledWindowTest, AboutBoxPaintsThePictureDrawnForTheScale)
{
    ASSERT_TRUE(Start());
    WhenModal([](QWidget* about) {
        const auto* label = about->findChild<CPictureLabel*>();
        ASSERT_NE(label, nullptr);
        const QImage shown = Screenshot(about, QStringLiteral("about"));
        ExpectSharpPicture(shown, about->devicePixelRatioF(), "143",
                           label->mapTo(about, label->contentsRect().topLeft()));
        Click(about->findChild<QWidget*>(QStringLiteral("okButton")));
    });
    ChooseMenuItem(QStringLiteral("Help"), QStringLiteral("About Zephyrcask..."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
