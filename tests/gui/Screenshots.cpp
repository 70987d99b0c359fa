/*
 * Grabs a widget's painting, saves it under a folder named for its device pixel ratio and returns
 * it as opaque RGB32. BestMatch slides a reference picture over a square of offsets in a painted
 * image and keeps the best share of the picture's edge pixels that the painting reproduces, each
 * colour channel within a fixed tolerance.
 */
#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

QImage Screenshot(const QWidget* widget, const QString& name)
{
    const QPixmap grabbed = const_cast<QWidget*>(widget)->grab();
    // The folder is named for the ratio, e.g. "2x" for a ratio of 2.
    const QDir folder(QStringLiteral(ZC_SCREENSHOT_DIR "/%1x").arg(grabbed.devicePixelRatio()));
    EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(grabbed.save(folder.filePath(name + QStringLiteral(".png")))) << folder.path().toStdString();
    // RGB32 drops alpha, like the opaque copy in BestMatch, so pixel comparisons see colour alone.
    return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

bool Near(QRgb a, QRgb b)
{
    // Each channel may differ by up to 24 of 255: (100,100,100) and (124,76,100) are near,
    // (125,100,100) is not.
    constexpr int kTolerance = 24;
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// Where the picture changes from one pixel to the next: what enlarging a picture blurs or blocks.
bool OnEdge(const QImage& picture, int x, int y)
{
    const QRgb here = picture.pixel(x, y);
    return (x + 1 < picture.width() && !Near(here, picture.pixel(x + 1, y))) ||
           (y + 1 < picture.height() && !Near(here, picture.pixel(x, y + 1)));
}

double MatchAt(const QImage& painted, const QImage& picture, QPoint origin)
{
    int edges = 0;
    int same = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!OnEdge(picture, x, y))
                continue;
            const QPoint at = origin + QPoint(x, y);
            ++edges;
            // Edge pixels that land outside painted count as misses, so an offset that pushes the
            // picture off the painting lowers its score.
            same += painted.rect().contains(at) && Near(painted.pixel(at), picture.pixel(x, y)) ? 1 : 0;
        }
    }
    // A flat picture with no edges scores 0, not 1.
    return edges == 0 ? 0 : static_cast<double>(same) / edges;
}

} // namespace

double BestMatch(const QImage& painted, const QImage& picture, QPoint near, int radius)
{
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    double best = 0;
    // This tries (2*radius+1)^2 offsets, e.g. 25 for radius 2, and returns 0 when none matches at
    // all.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx)
            best = std::max(best, MatchAt(painted, opaque, near + QPoint(dx, dy)));
    }
    return best;
}
