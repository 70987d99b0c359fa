#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// One of the program's pictures as tools/artwork paints it for each screen scale: ":/pictures/NAME.png"
// at 1x, NAME@1.5x.png and NAME@2x.png beside it. All of them go into one QIcon, whose pixmap(size,
// devicePixelRatio) takes the smallest that covers the screen's pixels: the one painted for the scale at
// 1, 1.5 and 2, a larger one scaled down in between. So no screen shows an enlarged 1x picture, and a
// layout keeps the 1x size, in layout pixels, at every scale.
class CScaledPicture
{
public:
    CScaledPicture() = default;
    // Null when there is no 1x picture of that name; the larger ones may be missing.
    explicit CScaledPicture(const QString& name);

    bool IsNull() const { return m_size.isEmpty(); }
    // In layout pixels: the 1x picture's size.
    QSize Size() const { return m_size; }
    // The picture for a screen of that device pixel ratio, Size() layout pixels large.
    QPixmap ForRatio(qreal devicePixelRatio) const { return m_icon.pixmap(m_size, devicePixelRatio); }

private:
    QIcon m_icon;
    QSize m_size;
};

// Picture n of NAME, a strip of square pictures side layout pixels wide, cut from it at each scale.
QIcon StripPicture(const QString& name, int n, int side);
