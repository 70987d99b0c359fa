#include "qtbase/VisibleFocusStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

class CVisibleFocusStyle final : public QProxyStyle
{
public:
    explicit CVisibleFocusStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (!option->state.testFlag(State_HasFocus))
            return;
        const bool button = element == CE_PushButton;
        const bool scrollArea = element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget);
        if (button || scrollArea)
            DrawFocusFrame(option, painter, button ? 2 : 0);
    }

private:
    // A frame as a focused line edit has: one pixel in the highlight colour; on a button inside its own
    // edge, which shows whether it is the default and whether the pointer is over it.
    static void DrawFocusFrame(const QStyleOption* option, QPainter* painter, int inset)
    {
        painter->save();
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Highlight).darker(125));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(inset, inset, -1 - inset, -1 - inset));
        painter->restore();
    }
};

} // namespace

void UseVisibleFocusStyle()
{
    if (dynamic_cast<const CVisibleFocusStyle*>(QApplication::style()) != nullptr)
        return;
    // The application takes the style over; the style it had is its base, made anew by name.
    QApplication::setStyle(new CVisibleFocusStyle(QApplication::style()->name()));
}
