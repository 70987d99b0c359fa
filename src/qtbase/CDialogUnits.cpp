#include "qtbase/CDialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

namespace {

// a * b / c rounded half away from zero, as MulDiv does.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

} // namespace

CDialogUnits CDialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect CDialogUnits::MapRect(int x, int y, int width, int height) const
{
    const int left = MulDiv(x, m_nBaseX, 4);
    const int top = MulDiv(y, m_nBaseY, 8);
    const int right = MulDiv(x + width, m_nBaseX, 4);
    const int bottom = MulDiv(y + height, m_nBaseY, 8);
    return {left, top, right - left, bottom - top};
}

QFont DialogFont()
{
    // Loaded once from the program's own resources: a machine's fonts differ, and with a look-alike the
    // base units, and so every page and the window, come out another size.
    [[maybe_unused]] static const bool loaded = [] {
        for (const char* face : {":/fonts/DejaVuSansCondensed.ttf", ":/fonts/DejaVuSansCondensed-Bold.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        return true;
    }();
    // DejaVu Sans Condensed at 11 pixels has the classic dialog font's base units, 6 by 13.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void CControlPlacer::Place(QWidget* control, int x, int y, int width, int height)
{
    QRect box = m_units.MapRect(x, y, width, height);
    if (qobject_cast<QLabel*>(control) != nullptr)
        box.setWidth(std::max(box.width(), control->sizeHint().width()));
    control->setGeometry(box);
    control->raise();
    if (control->focusPolicy() & Qt::TabFocus) {
        if (m_pLastInTabOrder != nullptr)
            QWidget::setTabOrder(m_pLastInTabOrder, control);
        m_pLastInTabOrder = control;
    }
}

bool FocusFirstControl(QWidget* container)
{
    for (QWidget* next = container->nextInFocusChain(); next != container; next = next->nextInFocusChain()) {
        if (container->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(container) &&
            next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
