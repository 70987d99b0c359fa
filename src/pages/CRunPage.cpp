#include "pages/CRunPage.h"

#include <QProgressBar>

#include "controls/CCopyProgressDialog.h"
#include "platform/CMessageBoxService.h"
#include "pages/CStatusArea.h"
#include "platform/CMessageBoxService.h"

CRunPage::CRunPage(const QString& caption, const QString& doneWord, CZephyrcaskDoc& doc, COpenedProfile& opened,
                   CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent)
    : CPage(caption, 258, 207, doc, opened, messageBoxes, units, parent),
      m_pStatusArea(new CStatusArea({QStringLiteral("Waiting"), QStringLiteral("Ready"), QStringLiteral("Copying"),
                                     QStringLiteral("Saving"), doneWord, QStringLiteral("Cancelled")},
                                    this)),
      m_pProgress(new QProgressBar(this))
{
    m_pStatusArea->setObjectName(QStringLiteral("statusArea"));
    m_pProgress->setObjectName(QStringLiteral("progressBar"));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
}

int CRunPage::GetStatusIndex() const
{
    return m_pStatusArea->Index();
}

void CRunPage::SetStatus(int index, bool showNow)
{
    m_pStatusArea->SetIndex(index);
    if (showNow)
        RefreshStatus();
}

void CRunPage::RefreshStatus()
{
    m_pStatusArea->repaint();
    PushTexts();
}

void CRunPage::SetProgress(int position, int total)
{
    m_pProgress->setRange(0, std::max(total, 1));
    m_pProgress->setValue(std::min(position, m_pProgress->maximum()));
    m_pProgress->repaint();
}

void CRunPage::ResetProgress()
{
    m_pProgress->setValue(m_pProgress->minimum());
}

bool CRunPage::Ask(EQuestion, const std::string& caption, const std::string& text,
                   const std::function<std::string()>& details)
{
    return m_messageBoxes.ShowWithDetails(caption, text, details ? details() : std::string(),
                                          MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CRunPage::Tell(const std::string& caption, const std::string& text, unsigned icon, const std::string& details)
{
    m_messageBoxes.ShowWithDetails(caption, text, details, icon);
}

void CRunPage::PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation)
{
    RunWithProgressWindow(window(), operation);
}
