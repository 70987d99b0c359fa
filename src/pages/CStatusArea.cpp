#include "pages/CStatusArea.h"

#include <QPainter>

#include "qtbase/AccessibleStatus.h"
#include "qtbase/CyanBand.h"

CStatusArea::CStatusArea(QStringList words, QWidget* parent) : QFrame(parent), m_words(std::move(words))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetStatusText(this, Word());
}

void CStatusArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    m_strShown = Word();
    PaintCyanBand(painter, rect().adjusted(0, 0, -6, 0), m_strShown, 14, Qt::AlignRight);
    // What the screen reader says is what the eye sees: a word set but not yet painted is not told.
    SetStatusText(this, m_strShown);
}
