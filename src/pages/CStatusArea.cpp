#include "pages/CStatusArea.h"

#include <QPainter>

#include "qtbase/CyanBand.h"

CStatusArea::CStatusArea(QStringList words, QWidget* parent) : QFrame(parent), m_words(std::move(words))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void CStatusArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    m_strShown = Word();
    PaintCyanBand(painter, rect().adjusted(0, 0, -6, 0), m_strShown, 14, Qt::AlignRight);
}
