/*
 * Turns dialog units into pixels from a font's base units and places controls by them. FromFont
 * derives the base units, MapRect rounds each edge separately, and PlaceControl widens labels to
 * their text.
 */
#include "app/CDialogUnits.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// a * b / c rounded half away from zero, as MulDiv does.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added before dividing, or subtracted for a negative product because
    // division truncates toward zero: 42/4 gives (42+2)/4 = 11.
    return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

} // namespace

CDialogUnits CDialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters spans 52 letters, so letters/26 is twice the average width, and +1 then /2 rounds
    // it: 312 gives (12+1)/2 = 6.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect CDialogUnits::MapRect(int x, int y, int width, int height) const
{
    const int left = MulDiv(x, m_nBaseX, 4);
    const int top = MulDiv(y, m_nBaseY, 8);
    const int right = MulDiv(x + width, m_nBaseX, 4);
    const int bottom = MulDiv(y + height, m_nBaseY, 8);
    // Width comes from the rounded edges: x 1, width 1, base 6 give left 2, right 3, width 1.
    return {left, top, right - left, bottom - top};
}

QFont DialogFont()
{
    // DejaVu Sans Condensed at 11 pixels has the classic dialog font's base units, 6 by 13.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void PlaceControl(QWidget* control, const CDialogUnits& units, int x, int y, int width, int height)
{
    QRect box = units.MapRect(x, y, width, height);
    if (qobject_cast<QLabel*>(control) != nullptr)
        box.setWidth(std::max(box.width(), control->sizeHint().width()));
    control->setGeometry(box);
}
