#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels the way the classic dialog manager does: x by a quarter of the font's
// average character width, y by an eighth of its height, each edge of a rectangle rounded on its own.
// With the classic dialog font the base units are 6 by 13 pixels.
class CDialogUnits
{
public:
    CDialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}
    static CDialogUnits FromFont(const QFont& font);

    QRect MapRect(int x, int y, int width, int height) const;
    QSize MapSize(int width, int height) const { return MapRect(0, 0, width, height).size(); }

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

private:
    int m_nBaseX;
    int m_nBaseY;
};

class QWidget;

// Puts a control at a rectangle given in dialog units. A label takes at least the width its text needs:
// this font is a little wider than the classic one the layouts were made for.
void PlaceControl(QWidget* control, const CDialogUnits& units, int x, int y, int width, int height);

// The font every page and dialog is laid out in: a small sans serif close to the classic dialog font.
QFont DialogFont();
