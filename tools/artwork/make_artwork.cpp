// Paints the program's pictures and writes them as PNG files into the folder given on the command
// line. Run by hand when the artwork changes; the PNG files are kept in resources/.
//
// Each picture is painted for three screen scales, in layout pixels through a scaled painter, so the
// larger ones are drawn sharp rather than enlarged: NAME.png (1x), NAME@1.5x.png and NAME@2x.png, each
// side the 1x side times the scale, rounded as QSize rounds it. The 1x painter is not scaled at all.
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace {

// Shared colours: navy is the background of both button faces and the start of the about sky, cyan
// the resting label colour, and yellow the hot label colour and one arc of the restore sign.
const QColor kNavy(14, 30, 64);
const QColor kCyan(0, 230, 255);
const QColor kYellow(255, 221, 0);

// A wooden cask lying on its side, centred in box.
void PaintCask(QPainter& painter, const QRectF& box)
{
    // save and restore keep antialiasing, pen and brush from reaching the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(box.topLeft(), box.bottomLeft());
    wood.setColorAt(0, QColor(205, 140, 70));
    wood.setColorAt(0.5, QColor(160, 95, 40));
    wood.setColorAt(1, QColor(100, 55, 20));
    QPainterPath body;
    // The quadratic's middle sits halfway between the ends' average and the control point, so the
    // curve touches box.top exactly. For the profiles cask, with a height of 80, the bulge is 9.6:
    // the sides start 9.6 below the top and the curve rises to the top.
    const qreal bulge = box.height() * 0.12;
    body.moveTo(box.left(), box.top() + bulge);
    body.quadTo(box.center().x(), box.top() - bulge, box.right(), box.top() + bulge);
    body.lineTo(box.right(), box.bottom() - bulge);
    body.quadTo(box.center().x(), box.bottom() + bulge, box.left(), box.bottom() - bulge);
    body.closeSubpath();
    // At least 1 pixel wide and otherwise a fortieth of the height, so 2 for a height of 80.
    painter.setPen(QPen(QColor(60, 30, 10), std::max(1.0, box.height() / 40)));
    painter.setBrush(wood);
    painter.drawPath(body);
    // Iron hoops.
    painter.setPen(QPen(QColor(70, 70, 80), std::max(1.5, box.width() / 25)));
    // Hoops at 18% and 82% of the width, cut short by 0.4 of the bulge at each end so they stay
    // inside the curved outline.
    for (const qreal at : {0.18, 0.82}) {
        const qreal x = box.left() + box.width() * at;
        painter.drawLine(QPointF(x, box.top() + bulge * 0.4), QPointF(x, box.bottom() - bulge * 0.4));
    }
    // The end of the cask.
    painter.setPen(QPen(QColor(60, 30, 10), std::max(1.0, box.height() / 40)));
    painter.setBrush(QColor(180, 120, 60));
    // Begins 12% of the width in from the right and is 16% wide, so it stands 4% past the right
    // edge, between the two bulge lines.
    painter.drawEllipse(
        QRectF(box.right() - box.width() * 0.12, box.top() + bulge, box.width() * 0.16, box.height() - 2 * bulge));
    painter.restore();
}

// Curved gusts of wind blowing from the left into box.
void PaintWind(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps soften the gust ends; the width is at least 1.5 and otherwise a fourteenth of the
    // height.
    painter.setPen(QPen(colour, std::max(1.5, box.height() / 14), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Gusts sit at 25%, 50% and 75% of the height; each ends a tenth of the width further
        // left, so the third stops 20% short of the right edge.
        const qreal y = box.top() + box.height() * (0.25 + 0.25 * i);
        QPainterPath gust;
        gust.moveTo(box.left(), y);
        gust.cubicTo(box.left() + box.width() * 0.4, y - box.height() * 0.12, box.left() + box.width() * 0.7,
                     y + box.height() * 0.1, box.right() - box.width() * 0.1 * i, y - box.height() * 0.05);
        painter.drawPath(gust);
    }
    painter.restore();
}

// Leaves the font and pen it sets on the painter.
void PaintLabel(QPainter& painter, const QRectF& box, const QString& text, const QColor& colour)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    // As large as the box allows, in height and in width.
    for (int size = static_cast<int>(box.height() * 0.8); size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width() - 4)
            break;
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

// A picture of width by height layout pixels at scale: draw paints it in layout pixels, and is handed the
// whole canvas in them (a little more than width by height where the scaled size was rounded up).
QImage Paint(int width, int height, qreal scale, const QColor& fill,
             const std::function<void(QPainter&, const QRectF& canvas)>& draw)
{
    // QSize times a scale rounds each side: 167 by 315 at 1.5 gives 251 by 473.
    const QSize size = QSize(width, height) * scale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter painter(&image);
    // The 1x image gets no scaling, so its lines fall exactly where they are drawn.
    if (scale != 1)
        painter.scale(scale, scale);
    // Handing back size divided by scale covers the rounded-up part too: 251 / 1.5 is about 167.33
    // layout pixels wide.
    draw(painter, QRectF(0, 0, size.width() / scale, size.height() / scale));
    return image;
}

QImage ProfilesPicture(qreal scale)
{
    return Paint(167, 315, scale, Qt::transparent, [](QPainter& painter, const QRectF& canvas) {
        // The sky runs over the 315 layout pixels of the design, not over the canvas, so rounding
        // at larger scales does not stretch it.
        QLinearGradient sky(0, 0, 0, 315);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(0.7, QColor(170, 210, 240));
        sky.setColorAt(1, QColor(90, 140, 80));
        painter.fillRect(canvas, sky);
        PaintWind(painter, QRectF(8, 40, 150, 90), QColor(255, 255, 255, 200));
        PaintCask(painter, QRectF(22, 190, 120, 80));
        PaintLabel(painter, QRectF(0, 140, 167, 30), QStringLiteral("Zephyrcask"), Qt::white);
    });
}

QImage AboutPicture(qreal scale)
{
    return Paint(360, 170, scale, Qt::transparent, [](QPainter& painter, const QRectF& canvas) {
        // Diagonal, from the top-left corner to the bottom-right.
        QLinearGradient sky(0, 0, 360, 170);
        sky.setColorAt(0, kNavy);
        sky.setColorAt(1, QColor(40, 90, 160));
        painter.fillRect(canvas, sky);
        PaintWind(painter, QRectF(10, 30, 150, 80), QColor(170, 220, 255));
        PaintCask(painter, QRectF(170, 30, 160, 100));
        PaintLabel(painter, QRectF(0, 130, 360, 34), QStringLiteral("Zephyrcask"), kCyan);
    });
}

QImage ItemIcons(qreal scale)
{
    // 48 by 16: the page is drawn in the first 16-pixel slot and the folder in the second.
    return Paint(48, 16, scale, Qt::transparent, [](QPainter& painter, const QRectF&) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A document with a folded corner.
        QPainterPath page;
        page.moveTo(3, 1);
        page.lineTo(10, 1);
        page.lineTo(13, 4);
        page.lineTo(13, 15);
        page.lineTo(3, 15);
        page.closeSubpath();
        painter.setPen(QColor(60, 60, 60));
        painter.setBrush(Qt::white);
        painter.drawPath(page);
        painter.drawLine(QPointF(5, 7), QPointF(11, 7));
        painter.drawLine(QPointF(5, 10), QPointF(11, 10));
        // A yellow folder.
        painter.setPen(QColor(150, 110, 0));
        painter.setBrush(QColor(250, 205, 60));
        painter.drawRect(QRectF(17, 4, 14, 10));
        // The folder's tab, 2 high, sitting on top of its body.
        painter.drawRect(QRectF(17, 2, 6, 2));
    });
}

QImage RecordIcons(qreal scale)
{
    return Paint(48, 16, scale, Qt::transparent, [](QPainter& painter, const QRectF&) {
        painter.setRenderHint(QPainter::Antialiasing);
        // One diamond per 16-pixel slot, each 12 across and centred 8 in from the slot's left; the
        // outline is the darker shade of the fill.
        for (const auto& [left, colour] : {std::pair{0, QColor(30, 80, 230)}, std::pair{16, QColor(220, 30, 30)}}) {
            QPolygonF diamond(
                {QPointF(left + 8, 2), QPointF(left + 14, 8), QPointF(left + 8, 14), QPointF(left + 2, 8)});
            painter.setPen(colour.darker());
            painter.setBrush(colour);
            painter.drawPolygon(diamond);
        }
    });
}

QImage BackupFace(bool hot, qreal scale)
{
    // Filled with navy rather than transparency, so the face is opaque.
    return Paint(103, 65, scale, kNavy, [hot](QPainter& painter, const QRectF&) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A hard disk.
        QLinearGradient metal(0, 6, 0, 34);
        metal.setColorAt(0, QColor(220, 220, 230));
        metal.setColorAt(1, QColor(120, 120, 135));
        painter.setPen(QColor(40, 40, 50));
        painter.setBrush(metal);
        painter.drawRoundedRect(QRectF(30, 6, 56, 28), 4, 4);
        painter.setBrush(QColor(70, 220, 90));
        painter.drawEllipse(QRectF(76, 25, 5, 5));
        painter.setPen(QColor(90, 90, 100));
        // Seven short dashes, at x 36, 41 and so on up to 66, as vents under the disk.
        for (int x = 36; x < 70; x += 5)
            painter.drawLine(x, 28, x + 2, 28);
        // The hot face adds a black arrow, a triangle on a short shaft, pointing right at the
        // disk.
        if (hot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPolygon(QPolygonF({QPointF(6, 12), QPointF(18, 20), QPointF(6, 28)}));
            painter.fillRect(QRectF(0, 17, 8, 6), Qt::black);
            // A light ring so that the black arrow reads on the dark face.
            painter.setPen(QPen(QColor(255, 255, 255, 160), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(QPolygonF({QPointF(6, 12), QPointF(18, 20), QPointF(6, 28)}));
        }
        PaintLabel(painter, QRectF(0, 40, 103, 20), QStringLiteral("Backup Now!"), hot ? kYellow : kCyan);
    });
}

QImage RestoreFace(bool hot, qreal scale)
{
    return Paint(70, 50, scale, kNavy, [hot](QPainter& painter, const QRectF&) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(35, 17);
        // Three 90-degree arcs starting 120 degrees apart; Qt takes arc angles in sixteenths of a
        // degree, counter-clockwise from three o'clock.
        const QColor colours[3] = {QColor(230, 40, 40), kYellow, QColor(40, 110, 255)};
        for (int i = 0; i < 3; ++i) {
            const qreal start = i * 120.0;
            painter.setPen(QPen(colours[i], 4, Qt::SolidLine, Qt::FlatCap));
            painter.drawArc(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), static_cast<int>(start * 16),
                            static_cast<int>(90 * 16));
            // The tip is where each arc ends. y is subtracted because screen y grows downward
            // while Qt's angles turn counter-clockwise. along is the arc's direction of travel
            // there, and out points away from the centre.
            const qreal tip = (start + 90) * M_PI / 180;
            const QPointF at(centre.x() + 12 * std::cos(tip), centre.y() - 12 * std::sin(tip));
            const QPointF along(-std::sin(tip), -std::cos(tip));
            const QPointF out(std::cos(tip), -std::sin(tip));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours[i]);
            // The arrowhead's point lies 6 ahead along the arc, and its base spans 5 either side
            // of the ring.
            painter.drawPolygon(QPolygonF({at + along * 6, at + out * 5, at - out * 5}));
        }
        PaintLabel(painter, QRectF(0, 33, 70, 15), QStringLiteral("RESTORE!"), hot ? kYellow : kCyan);
    });
}

// The "Drives" root: two stacked disks.
QImage DrivesIcon(qreal scale)
{
    return Paint(16, 16, scale, Qt::transparent, [](QPainter& painter, const QRectF&) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Two disks, tops at 2 and 9. The half-pixel offsets put the 1-pixel outline on whole
        // pixels at 1x.
        for (const int top : {2, 9}) {
            painter.setPen(QColor(40, 40, 50));
            painter.setBrush(QColor(190, 190, 205));
            painter.drawRoundedRect(QRectF(1.5, top + 0.5, 13, 5), 1.5, 1.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(60, 200, 80));
            painter.drawEllipse(QRectF(11, top + 2, 2, 2));
        }
    });
}

// The desktop root: a small screen on a stand.
QImage DesktopIcon(qreal scale)
{
    // No antialiasing, so the edges stay crisp at 1x.
    return Paint(16, 16, scale, Qt::transparent, [](QPainter& painter, const QRectF&) {
        painter.setPen(QColor(30, 30, 40));
        painter.setBrush(QColor(60, 120, 210));
        painter.drawRect(QRectF(1.5, 1.5, 13, 9));
        painter.fillRect(QRectF(6, 11, 4, 2), QColor(30, 30, 40));
        painter.fillRect(QRectF(4, 13, 8, 2), QColor(30, 30, 40));
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Created first, because drawing text with QPainter needs a Qt application object.
    QApplication application(argc, argv);
    // Writes into the folder named by the first argument, or into the current folder when none is
    // given.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // Each name becomes the file's base name, with the scale suffix added before ".png".
    const std::pair<const char*, std::function<QImage(qreal)>> pictures[] = {
        {"135", ProfilesPicture},
        {"136", ItemIcons},
        {"143", AboutPicture},
        {"153", [](qreal scale) { return BackupFace(false, scale); }},
        {"156", [](qreal scale) { return BackupFace(true, scale); }},
        {"159", RecordIcons},
        {"161", [](qreal scale) { return RestoreFace(true, scale); }},
        {"163", [](qreal scale) { return RestoreFace(false, scale); }},
        {"drives", DrivesIcon},
        {"desktop", DesktopIcon},
    };
    // Each scale with the suffix its file name carries; 1x has none.
    const std::pair<qreal, const char*> scales[] = {{1, ""}, {1.5, "@1.5x"}, {2, "@2x"}};
    for (const auto& [name, paint] : pictures) {
        for (const auto& [scale, suffix] : scales) {
            const QString file = QString::fromLatin1(name) + QString::fromLatin1(suffix) + QStringLiteral(".png");
            // Stops with 1 at the first save that fails; files written before it stay.
            if (!paint(scale).save(out.filePath(file)))
                return 1;
        }
    }
    return 0;
}
