#include "pages/CStatusArea.h"

#include <QPainter>

CStatusArea::CStatusArea(QStringList words, QWidget* parent) : QFrame(parent), m_words(std::move(words))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void CStatusArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(14, 243, 245));
    m_strShown = Word();
    painter.drawText(rect().adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_strShown);
}
