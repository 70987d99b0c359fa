#include "pages/CLogRestorePage.h"

#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

CLogRestorePage::CLogRestorePage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                                 QWidget* parent)
    : CPage(QStringLiteral("Log / Restore"), 258, 207, doc, messageBoxes, units, parent)
{
}

void CLogRestorePage::LoadLog()
{
    try {
        m_log.LoadLog(m_doc);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
    }
}

void CLogRestorePage::SaveLog()
{
    m_log.SaveLog(m_doc);
}
