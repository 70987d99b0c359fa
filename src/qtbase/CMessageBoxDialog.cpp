#include "qtbase/CMessageBoxDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// How much of the details shows when they open, and how small the box may then be made: columns of
// the fixed-pitch font by lines.
constexpr QSize kReadingSize(100, 20);
constexpr QSize kLeastSize(40, 6);

// The text with the padding at the end of each line taken off.
QString WithoutLinePadding(const QString& text)
{
    static const QRegularExpression padding(QStringLiteral("[ \\t]+$"), QRegularExpression::MultilineOption);
    return QString(text).remove(padding);
}

} // namespace

CMessageBoxDialog::CMessageBoxDialog(Icon icon, const QString& caption, const QString& text, const QString& details,
                                     QWidget* owner)
    : QMessageBox(icon, caption, QString(), NoButton, owner),
      m_pText(findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
{
    setTextFormat(Qt::PlainText);
    setText(WithoutLinePadding(text));
    if (details.isEmpty())
        return;
    setDetailedText(details);
    m_pDetails = findChild<QTextEdit*>();
    // The desktop's fixed-pitch font, as large as the dialog font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(QFontInfo(font()).pixelSize());
    m_pDetails->setFont(fixed);
    m_pDetails->setLineWrapMode(QTextEdit::NoWrap);
    // A long list is read with the keys too: Tab reaches it, the arrows and Page Up/Down scroll it.
    m_pDetails->setFocusPolicy(Qt::StrongFocus);
    m_pDetails->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // QMessageBox's own handler of its buttons, connected before this, has shown or hidden the details.
    connect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        if (buttonRole(button) == ActionRole)
            FitContents();
    });
}

bool CMessageBoxDialog::event(QEvent* event)
{
    // QMessageBox would size itself again at each change of its layout, and wrap the text: the layout is
    // only laid out here, and the box is sized by FitContents.
    if (event->type() == QEvent::LayoutRequest)
        return QDialog::event(event);
    return QMessageBox::event(event);
}

void CMessageBoxDialog::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    FitContents();
}

void CMessageBoxDialog::FitContents()
{
    m_pText->setWordWrap(false);
    const bool detailsShown = m_pDetails != nullptr && m_pDetails->isVisible();
    setSizeGripEnabled(detailsShown);
    if (detailsShown) {
        OpenDetails();
        return;
    }
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    // QMessageBox may have made it wider for its caption; it is never narrower than its longest line.
    setFixedSize(std::max(width(), least.width()), least.height());
}

void CMessageBoxDialog::OpenDetails()
{
    const QFontMetrics metrics(m_pDetails->font());
    const int frame = 2 * m_pDetails->frameWidth();
    const auto leastListSize = [&](QSize columnsAndLines) {
        m_pDetails->setMinimumSize(columnsAndLines.width() * metrics.horizontalAdvance(QLatin1Char('0')) + frame +
                                       m_pDetails->verticalScrollBar()->sizeHint().width(),
                                   columnsAndLines.height() * metrics.lineSpacing() + frame +
                                       m_pDetails->horizontalScrollBar()->sizeHint().height());
        // The list lies in a widget of QMessageBox's own, whose size the box's layout keeps until told.
        m_pDetails->parentWidget()->updateGeometry();
        layout()->activate();
        return layout()->totalMinimumSize();
    };
    m_pDetails->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Opened at the reading size, or as much of it as the screen has room for; then free to be resized.
    const QSize opened = leastListSize(kReadingSize).boundedTo(screen()->availableGeometry().size());
    setMinimumSize(leastListSize(kLeastSize));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(opened.expandedTo(minimumSize()));
}
