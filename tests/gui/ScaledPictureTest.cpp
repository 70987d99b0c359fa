/*
 * Checks the pictures under ":/pictures" and the two ways the code draws them. Every 1x PNG must
 * come with "@1.5x" and "@2x" files sized to match. CScaledPicture::ForRatio must paint the file
 * drawn for an exact ratio, or scale a larger one down, while keeping the layout size.
 * StripPicture must cut square pictures out of a horizontal strip at each scale.
 */
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "qtbase/ScaledPicture.h"

namespace {

// Converts to premultiplied ARGB so both sides of each pixel comparison share one format.
QImage File(const QString& name)
{
    return QImage(QStringLiteral(":/pictures/") + name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(ScaledPicture, EveryPictureIsDrawnForEachScaleAtItsLayoutSize)
{
    const QStringList pictures = QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.png")});
    int oneX = 0;
    for (const QString& file : pictures) {
        // Only 1x files are counted and used as the base; their scaled files are reached by name.
        if (file.contains(QLatin1Char('@')))
            continue;
        ++oneX;
        const QString name = file.chopped(4);
        const QSize size = File(file).size();
        // QSize times qreal rounds each side. For example, 103x65 at 1.5 expects 155x98.
        for (const auto& [ratio, suffix] : {std::pair{1.5, "@1.5x"}, std::pair{2.0, "@2x"}}) {
            SCOPED_TRACE((name + QLatin1String(suffix)).toStdString());
            EXPECT_EQ(File(name + QLatin1String(suffix) + QStringLiteral(".png")).size(), size * ratio);
        }
    }
    // Each 1x file has exactly two scaled files, so any scaled file without its 1x base breaks
    // this equality.
    EXPECT_EQ(pictures.size(), 3 * oneX) << "no picture at a scale without its 1x one";
}

TEST(ScaledPicture, EachScreenRatioTakesThePictureDrawnForItOrALargerOneScaledDown)
{
    const CScaledPicture backup(QStringLiteral("153"));
    ASSERT_EQ(backup.Size(), QSize(103, 65));
    const struct
    {
        qreal ratio;
        const char* file; // painted as it is; or none, when it is scaled down to the screen's pixels
    } cases[] = {{1, "153.png"}, {1.25, nullptr}, {1.5, "153@1.5x.png"}, {1.75, nullptr}, {2, "153@2x.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap shown = backup.ForRatio(c.ratio);
        // Scaled down to the screen's pixels, a picture may lose a fraction of a pixel to its proportions.
        const QSizeF off = shown.deviceIndependentSize() - QSizeF(backup.Size());
        // The summed width and height error must stay under one layout pixel.
        EXPECT_LT(std::abs(off.width()) + std::abs(off.height()), 1) << "the layout size at every scale";
        if (c.file != nullptr) {
            EXPECT_EQ(Pixels(shown), File(QString::fromLatin1(c.file)));
        }
    }
    EXPECT_TRUE(CScaledPicture(QStringLiteral("no such picture")).IsNull());
}

TEST(ScaledPicture, AStripIsCutIntoSquaresAtEachScale)
{
    const struct
    {
        qreal ratio;
        const char* suffix;
        int side;
    } scales[] = {{1, "", 16}, {1.5, "@1.5x", 24}, {2, "@2x", 32}};
    for (const auto& s : scales) {
        const QImage strip = File(QStringLiteral("159%1.png").arg(QLatin1String(s.suffix)));
        for (const int n : {0, 1}) {
            SCOPED_TRACE(std::to_string(s.ratio) + " picture " + std::to_string(n));
            const QPixmap shown = StripPicture(QStringLiteral("159"), n, 16).pixmap(QSize(16, 16), s.ratio);
            // Square n starts at x = side * n. For example, "@1.5x" with n = 1 gives a 24x24
            // square at x = 24.
            EXPECT_EQ(Pixels(shown), strip.copy(s.side * n, 0, s.side, s.side));
        }
    }
}
