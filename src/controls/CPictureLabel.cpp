/*
 * Shows a CScaledPicture, sizing itself as a label holding the picture at 1x and painting the
 * variant for the current pixel ratio.
 */
#include "controls/CPictureLabel.h"

#include <QPainter>
#include <QStyle>

CPictureLabel::CPictureLabel(const QString& name, QWidget* parent) : QLabel(parent), m_picture(name) {}

QSize CPictureLabel::sizeHint() const
{
    const QMargins around = contentsMargins();
    // For example, a 32x32 picture with margin() 2 and no contents margins gives 36x36.
    return m_picture.Size().grownBy(around + QMargins(margin(), margin(), margin(), margin()));
}

void CPictureLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    // The drawing room shrinks by the same margins sizeHint adds, so the picture fits where it was
    // measured for.
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    style()->drawItemPixmap(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                            m_picture.ForRatio(devicePixelRatioF()));
}
