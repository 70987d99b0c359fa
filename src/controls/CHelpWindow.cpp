/*
 * Opens the manual's index page in a text browser filling a window that deletes itself on close;
 * Escape closes it, and the title follows the page shown.
 */
#include "controls/CHelpWindow.h"

#include <QFontInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(const QString& indexPath, QWidget* parent)
    : QWidget(parent, Qt::Window), m_pBrowser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_pBrowser->setObjectName(QStringLiteral("helpBrowser"));
    m_pBrowser->setAccessibleName(QStringLiteral("Manual"));
    m_pBrowser->setAccessibleDescription(QStringLiteral("The Zephyrcask manual; Escape closes the window"));
    // The program's dialog font is small for reading pages of text.
    QFont reading = m_pBrowser->font();
    // The pixel size grows by seven fifths, rounded down by integer division: 12 pixels become 16.
    reading.setPixelSize(QFontInfo(reading).pixelSize() * 7 / 5);
    m_pBrowser->setFont(reading);
    m_pBrowser->setOpenExternalLinks(true);
    m_pBrowser->setSource(QUrl::fromLocalFile(indexPath));
    setWindowTitle(m_pBrowser->documentTitle());
    // Set again on each page change, so each page's own title replaces the last one.
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(m_pBrowser->documentTitle()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pBrowser);
    resize(760, 680);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}
