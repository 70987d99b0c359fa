/*
 * Gives the run pages their shared status area, progress bar and message boxes for a run's
 * questions and reports. SetStage turns a run's stages into status indexes, SetProgress drives the
 * bar, and Ask and Tell turn questions and reports into boxes. When a worker thread calls Ask, it
 * hands the box over to the page's thread and waits for the answer.
 */
#include "pages/CRunPage.h"

#include <QProgressBar>
#include <QThread>

#include "controls/CCopyProgressDialog.h"
#include "engine/PlanText.h"
#include "pages/CStatusArea.h"
#include "pages/RunWindowText.h"
#include "platform/CMessageBoxService.h"

namespace {

int StatusIndexOf(ERunStage stage)
{
    switch (stage) {
    case ERunStage::Copying:
        return kStatusCopying;
    case ERunStage::Saving:
        return kStatusSaving;
    case ERunStage::Finished:
        return kStatusDone;
    case ERunStage::Cancelled:
        return kStatusCancelled;
    case ERunStage::Ready:
        break;
    }
    // Ready falls through the switch to this return.
    return kStatusReady;
}

} // namespace

// The status words are given in this order, with the page's own word for a finished run in fifth
// place.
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

bool CRunPage::HasOpenProfile() const
{
    // A page counts as having an open profile exactly while its status shows Ready.
    return GetStatusIndex() == kStatusReady;
}

void CRunPage::SetStage(ERunStage stage)
{
    // A backup's end stays shown until the page is next painted; only then does it say "Ready".
    SetStatus(StatusIndexOf(stage), stage != ERunStage::Ready);
}

void CRunPage::RefreshStatus()
{
    m_pStatusArea->repaint();
    PushTexts();
}

void CRunPage::SetProgress(int position, int total)
{
    // A total of 0 still gives a range of 0 to 1, and the position is capped at the maximum:
    // position 7 of 5 shows full.
    m_pProgress->setRange(0, std::max(total, 1));
    m_pProgress->setValue(std::min(position, m_pProgress->maximum()));
    m_pProgress->repaint();
}

void CRunPage::ResetProgress()
{
    m_pProgress->setValue(m_pProgress->minimum());
}

bool CRunPage::Ask(const CRunQuestion& question)
{
    // A machine's host key is asked about while the run reaches it, from the worker: the box is shown here.
    if (QThread::currentThread() != thread()) {
        bool yes = false;
        // BlockingQueuedConnection holds the worker until the box is answered, which is what lets
        // the lambda write to the local yes by reference.
        QMetaObject::invokeMethod(
            this, [&] { yes = Ask(question); }, Qt::BlockingQueuedConnection);
        return yes;
    }
    const CRunBox box = QuestionBox(question);
    std::string details;
    if (question.walkPlan) {
        CPlanText plan;
        // When the question has a plan, it is walked into text that the box shows as its details.
        question.walkPlan(plan);
        details = plan.Text();
    }
    return m_messageBoxes.ShowWithDetails(box.strCaption, box.strText, details, box.nType) == IDYES;
}

void CRunPage::Tell(const CRunReport& report)
{
    const CRunBox box = ReportBox(report);
    m_messageBoxes.ShowWithDetails(box.strCaption, box.strText, box.strDetails, box.nType);
}

void CRunPage::PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation)
{
    // The operation runs with a progress window over the page's top-level window.
    RunWithProgressWindow(window(), operation);
}
