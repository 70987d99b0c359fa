#include "pages/CBackupPage.h"

CBackupPage::CBackupPage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                         QWidget* parent)
    : CPage(QStringLiteral("Backup"), 258, 207, doc, messageBoxes, units, parent)
{
}
