#include "pages/CPage.h"

#include "qtbase/CDialogUnits.h"

CPage::CPage(const QString& caption, int widthDlu, int heightDlu, CZephyrcaskDoc& doc, COpenedProfile& opened,
             CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_opened(opened), m_messageBoxes(messageBoxes), m_units(units), m_placer(units)
{
    setWindowTitle(caption);
    // A screen reader names the page as its tab does.
    setAccessibleName(caption);
    setFixedSize(units.MapSize(widthDlu, heightDlu));
    hide();
}
