#include "pages/CRunPage.h"

#include <QProgressBar>

#include "controls/CCopyProgressDialog.h"
#include "pages/CItemListModel.h"
#include "pages/CStatusArea.h"
#include "platform/CMessageBoxService.h"

CRunPage::CRunPage(const QString& caption, const QString& doneWord, CZephyrcaskDoc& doc, COpenedProfile& opened,
                   CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent)
    : CPage(caption, 258, 207, doc, opened, messageBoxes, units, parent),
      m_pStatusArea(new CStatusArea({QStringLiteral("Waiting"), QStringLiteral("Ready"), QStringLiteral("Copying"),
                                     QStringLiteral("Saving"), doneWord},
                                    this)),
      m_pProgress(new QProgressBar(this))
{
    m_pStatusArea->setObjectName(QStringLiteral("statusArea"));
    m_pProgress->setObjectName(QStringLiteral("progressBar"));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
}

int CRunPage::GetRowCount() const
{
    return RunRows().rowCount();
}

std::string CRunPage::GetRowSource(int row) const
{
    return RunRows().Items()[static_cast<std::size_t>(row)].strFrom;
}

std::string CRunPage::GetRowDestination(int row) const
{
    return RunRows().Items()[static_cast<std::size_t>(row)].strTo;
}

int CRunPage::GetStatusIndex() const
{
    return m_pStatusArea->Index();
}

void CRunPage::SetStatusIndex(int index)
{
    m_pStatusArea->SetIndex(index);
}

void CRunPage::RefreshStatus()
{
    m_pStatusArea->repaint();
    PushTexts();
}

void CRunPage::SetProgressRange(int lower, int upper)
{
    m_pProgress->setRange(lower, upper);
}

void CRunPage::SetProgressPos(int position)
{
    m_pProgress->setValue(position);
}

void CRunPage::SetProgressStep(int step)
{
    m_nStep = step;
}

void CRunPage::StepIt()
{
    m_pProgress->setValue(std::min(m_pProgress->maximum(), m_pProgress->value() + m_nStep));
    m_pProgress->repaint();
}

void CRunPage::PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation)
{
    RunWithProgressWindow(window(), operation);
}

bool CRunPage::ConfirmReplace(const CKindClash& clash)
{
    return m_messageBoxes.Show("Copy", KindClashQuestion(clash), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
