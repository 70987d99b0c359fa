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

// Lays a page or dialog out in the order its controls are listed, as a dialog template does: each control
// lies above, and follows in the tab order, every control placed before it. So a group box placed before
// the controls it frames never takes their clicks, and Tab walks the controls from the first listed.
class CControlPlacer
{
public:
    explicit CControlPlacer(const CDialogUnits& units) : m_units(units) {}

    // Puts a control at a rectangle given in dialog units. A label takes at least the width its text
    // needs: this font is a little wider than the classic one the layouts were made for.
    void Place(QWidget* control, int x, int y, int width, int height);

private:
    const CDialogUnits& m_units;
    QWidget* m_pLastInTabOrder = nullptr;
};

// Gives the focus to the first control of container in the tab order that takes it, as a dialog does
// when it gets the focus; returns whether there was one.
bool FocusFirstControl(QWidget* container);

// The font every page and dialog is laid out in: DejaVu Sans Condensed at 11 pixels, which the program
// carries itself, so the layout is the same whatever fonts the machine has.
QFont DialogFont();
