#include "pages/CDefinePage.h"

CDefinePage::CDefinePage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                         QWidget* parent)
    : CPage(QStringLiteral("Define"), 257, 218, doc, messageBoxes, units, parent)
{
}

void CDefinePage::SaveProfileFile(int slot)
{
    ::SaveProfileFile(m_doc, slot, m_items);
}
