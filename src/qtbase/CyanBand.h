#pragma once

#include <QString>

class QPainter;
class QRect;

// The program's painted bands (status word, item count, the Profiles title): bold cyan text on black.
// The text is made smaller than pixelSize only when it would not fit the band otherwise.
void PaintCyanBand(QPainter& painter, const QRect& band, const QString& text, int pixelSize, int alignment);
