#include "controls/CFlatBitmapButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

CFlatBitmapButton::CFlatBitmapButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
    // The button takes the focus on a click itself, after it has noted the press.
    setFocusPolicy(Qt::TabFocus);
    m_bDisabled = !isEnabled();
}

bool CFlatBitmapButton::LoadBitmaps(unsigned idNormal, unsigned idHot, unsigned idDisabled)
{
    m_bmpNormal = m_bmpHot = m_bmpDisabled = CScaledPicture();
    const auto load = [](unsigned id, CScaledPicture* into) {
        if (id != 0)
            *into = CScaledPicture(QString::number(id));
        return id == 0 || !into->IsNull();
    };
    return idNormal != 0 && load(idNormal, &m_bmpNormal) && load(idHot, &m_bmpHot) && load(idDisabled, &m_bmpDisabled);
}

CFlatBitmapButton::EPicture CFlatBitmapButton::CurrentPicture() const
{
    if (m_bDisabled)
        return m_bmpDisabled.IsNull() ? EPicture::None : EPicture::Disabled;
    const EPicture hot = m_bmpHot.IsNull() ? EPicture::Normal : EPicture::Hot;
    const EPicture picture = m_bHot || m_bFocused ? hot : EPicture::Normal;
    return Picture(picture) == nullptr ? EPicture::None : picture;
}

const CScaledPicture* CFlatBitmapButton::Picture(EPicture picture) const
{
    const CScaledPicture* chosen = picture == EPicture::Normal     ? &m_bmpNormal
                                   : picture == EPicture::Hot      ? &m_bmpHot
                                   : picture == EPicture::Disabled ? &m_bmpDisabled
                                                                   : nullptr;
    return chosen != nullptr && !chosen->IsNull() ? chosen : nullptr;
}

QRect CFlatBitmapButton::ContentRect() const
{
    QRect content = rect().adjusted(5, 2, -5, -2);
    if (!m_bDisabled && m_bPressed)
        content.translate(1, 1);
    return content;
}

QPoint CFlatBitmapButton::PictureOrigin() const
{
    const CScaledPicture* picture = Picture(CurrentPicture());
    const QRect content = ContentRect();
    const int width = picture != nullptr ? picture->Size().width() : 0;
    // After the text; a picture wider than the room left there moves left so it is drawn whole.
    const int left = std::max(content.left(), std::min(content.left() + fontMetrics().horizontalAdvance(text()) + 5,
                                                       content.right() + 1 - width));
    const int room = content.height() - (picture != nullptr ? picture->Size().height() : 0);
    // A picture taller than the room is cut to its middle; the origin is then above the room's top.
    return {left, content.top() + room / 2};
}

void CFlatBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor edges[3][2] = {{colours.button().color(), colours.button().color()},
                                {colours.dark().color(), colours.light().color()},
                                {colours.light().color(), colours.dark().color()}};
    const QColor& topLeft = edges[m_nFrame][0];
    const QColor& bottomRight = edges[m_nFrame][1];
    const QRect outline = rect().adjusted(0, 0, -1, -1);
    painter.setPen(topLeft);
    painter.drawLine(outline.topLeft(), outline.topRight());
    painter.drawLine(outline.topLeft(), outline.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(outline.bottomLeft(), outline.bottomRight());
    painter.drawLine(outline.topRight(), outline.bottomRight());

    const QRect content = ContentRect();
    painter.setClipRect(content);
    if (const CScaledPicture* picture = Picture(CurrentPicture()))
        painter.drawPixmap(PictureOrigin(), picture->ForRatio(devicePixelRatioF()));
    painter.setClipping(false);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (m_bDisabled) {
        painter.setPen(colours.light().color());
        painter.drawText(content.translated(1, 1), flags, text());
        painter.setPen(colours.dark().color());
        painter.drawText(content, flags, text());
    } else {
        painter.setPen(m_bFocused ? QColor(0, 0, 255) : colours.windowText().color());
        painter.drawText(content, flags, text());
    }
    if (m_bFocused) {
        // The hot picture alone looks as the pointer over the button does; who works by keyboard must see
        // where the focus is. The ring lies between the frame and the picture, so it hides neither; its
        // dots have flat ends, as square ones would close the gaps between them on a scaled screen.
        QPen dotted(colours.windowText().color(), 1, Qt::CustomDashLine, Qt::FlatCap);
        dotted.setDashPattern({1, 1});
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(FocusRing());
    }
}

QRect CFlatBitmapButton::FocusRing() const
{
    return rect().adjusted(2, 2, -3, -3);
}

void CFlatBitmapButton::Redraw()
{
    repaint();
}

void CFlatBitmapButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_bDisabled = !isEnabled();
    QAbstractButton::changeEvent(event);
}

void CFlatBitmapButton::focusInEvent(QFocusEvent* event)
{
    m_bFocused = true;
    m_bHot = true;
    m_nFrame = m_bPressed ? kSunken : kRaised;
    QAbstractButton::focusInEvent(event);
    Redraw();
}

void CFlatBitmapButton::focusOutEvent(QFocusEvent* event)
{
    // The focus goes, to a question the click raised, say: so does the pointer, which the button must
    // no longer hold for itself.
    StopFollowingThePointer();
    m_nFrame = kFlat;
    m_bFocused = false;
    m_bHot = false;
    QAbstractButton::focusOutEvent(event);
    Redraw();
}

void CFlatBitmapButton::StopFollowingThePointer()
{
    if (mouseGrabber() == this)
        releaseMouse();
    m_bTracking = false;
}

void CFlatBitmapButton::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // Outside, the pointer is let go whatever the frame shows: a button that kept it would take the
    // clicks meant for every other control.
    if (!rect().contains(event->position().toPoint())) {
        const bool wasFollowing = m_bTracking;
        StopFollowingThePointer();
        if (wasFollowing) {
            m_nFrame = kFlat;
            m_bPressed = false;
            m_bHot = false;
            Redraw();
        }
        return;
    }
    if (m_bTracking && mouseGrabber() == this && m_nFrame != kFlat)
        return;
    grabMouse();
    m_bTracking = true;
    m_bPressed = event->buttons().testFlag(Qt::LeftButton);
    m_bHot = true;
    m_nFrame = m_bPressed ? kSunken : kRaised;
    Redraw();
}

void CFlatBitmapButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_bPressed = true;
    m_bHot = false;
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    m_nFrame = kSunken;
    Redraw();
}

void CFlatBitmapButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_bPressed = false;
    // A press that was taken off the button before its release is no click.
    const bool over = rect().contains(event->position().toPoint());
    m_bHot = over;
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    } else {
        m_nFrame = over ? kRaised : kFlat;
        Redraw();
    }
    if (over)
        emit clicked();
}

void CFlatBitmapButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_bPressed = true;
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    m_nFrame = kSunken;
    Redraw();
    m_nFrame = kFlat;
}
