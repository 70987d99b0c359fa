/*
 * Paints a black band with bold cyan single-line text, centred vertically, shrinking the font
 * until the text fits.
 */
#include "qtbase/CyanBand.h"

#include <QFontMetrics>
#include <QPainter>

void PaintCyanBand(QPainter& painter, const QRect& band, const QString& text, int pixelSize, int alignment)
{
    painter.fillRect(band, Qt::black);
    QFont font = painter.font();
    font.setBold(true);
    // Stops at 9 pixels even if the text still overflows; 4 pixels of the width are kept free.
    for (int size = pixelSize; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= band.width() - 4)
            break;
    }
    painter.setFont(font);
    painter.setPen(QColor(14, 243, 245));
    painter.drawText(band, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
