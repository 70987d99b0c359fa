#include "controls/CCopyProgressDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <thread>

#include "qtbase/QtText.h"

namespace {

constexpr int kShowAfterMs = 1000;
constexpr int kRefreshMs = 50;

// What the worker reports and the window reads, across the two threads.
class CSharedMonitor final : public CCopyMonitor
{
public:
    void OnProgress(const CCopyProgress& progress) override
    {
        const std::lock_guard lock(m_mutex);
        m_progress = progress;
    }
    bool IsCancelled() const override { return m_bCancel; }
    // A copy done within the first second never shows its window: its totals are not worth a walk.
    bool WantsTotals() const override { return m_bShown; }

    CCopyProgress Snapshot() const
    {
        const std::lock_guard lock(m_mutex);
        return m_progress;
    }

    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bShown{false};

private:
    mutable std::mutex m_mutex;
    CCopyProgress m_progress;
};

// Holds back a request to close the window while a copy runs, and passes it on once the copy is over,
// so that the close sequence saves a log that has the run in it.
class CCloseDeferral final : public QObject
{
public:
    explicit CCloseDeferral(QWidget* window) : m_pWindow(window)
    {
        if (m_pWindow != nullptr)
            m_pWindow->installEventFilter(this);
    }
    ~CCloseDeferral() override
    {
        if (m_pWindow == nullptr)
            return;
        m_pWindow->removeEventFilter(this);
        if (m_bPending)
            QTimer::singleShot(0, m_pWindow, [window = m_pWindow] { window->close(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pWindow || event->type() != QEvent::Close)
            return false;
        m_bPending = true;
        event->ignore();
        return true;
    }

private:
    QWidget* m_pWindow;
    bool m_bPending = false;
};

QString MiB(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

void RunWithProgressWindow(QWidget* owner, const std::function<void(CCopyMonitor&)>& operation)
{
    const CCloseDeferral deferral(owner != nullptr ? owner->window() : nullptr);
    CSharedMonitor monitor;
    QEventLoop wait;
    CCopyProgressDialog* shown = nullptr;
    // The worker's last act: a queued call that ends the wait at once. It goes with this object, so a
    // call still queued when the function returns is dropped, never run on what is gone.
    QObject finished;
    std::thread worker([&] {
        operation(monitor);
        monitor.m_bDone = true;
        QMetaObject::invokeMethod(
            &finished,
            [&] {
                wait.quit();
                if (shown != nullptr)
                    shown->accept();
            },
            Qt::QueuedConnection);
    });

    // The first second: the window keeps painting but takes no input, as if the click were still going on.
    QTimer::singleShot(kShowAfterMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);

    if (!monitor.m_bDone) {
        CCopyProgressDialog dialog(owner);
        shown = &dialog;
        monitor.m_bShown = true;
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &dialog, [&] {
            dialog.Show(monitor.Snapshot());
            monitor.m_bCancel = dialog.IsCancelled();
        });
        refresh.start(kRefreshMs);
        dialog.Show(monitor.Snapshot());
        if (!monitor.m_bDone)
            dialog.exec();
        shown = nullptr;
        // Closed by the user before the worker noticed: it still finishes its current step.
        monitor.m_bCancel = true;
    }
    worker.join();
}

CCopyProgressDialog::CCopyProgressDialog(QWidget* owner)
    : QDialog(owner), m_pFiles(new QLabel(this)), m_pBytes(new QLabel(this)), m_pCurrent(new QLabel(this)),
      m_pBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("copyProgress"));
    setWindowTitle(QStringLiteral("Copying..."));
    setModal(true);
    m_pCurrent->setTextFormat(Qt::PlainText);
    m_pCurrent->setMinimumWidth(360);
    m_pBar->setRange(0, 1000);
    // The labels are read by their texts; what each text is, is said once.
    m_pCurrent->setAccessibleDescription(QStringLiteral("The file being copied"));
    m_pFiles->setAccessibleDescription(QStringLiteral("Files copied"));
    m_pBytes->setAccessibleDescription(QStringLiteral("MiB copied"));
    m_pBar->setAccessibleName(QStringLiteral("Copy progress"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    cancel->setAccessibleDescription(QStringLiteral("Stops the copy after the file being copied"));
    connect(cancel, &QPushButton::clicked, this, [this, cancel] {
        m_bCancelled = true;
        cancel->setEnabled(false);
        cancel->setText(QStringLiteral("Cancelling..."));
    });
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pCurrent, m_pBar, m_pFiles, m_pBytes})
        layout->addWidget(widget);
    layout->addWidget(cancel, 0, Qt::AlignRight);
}

void CCopyProgressDialog::Show(const CCopyProgress& progress)
{
    m_pCurrent->setText(
        m_pCurrent->fontMetrics().elidedText(ToQt(progress.strCurrentPath), Qt::ElideMiddle, m_pCurrent->width()));
    if (!progress.bTotalsKnown) {
        // Still being counted: what is done so far, and a bar that only says work goes on.
        m_pFiles->setText(QStringLiteral("%1 files").arg(progress.nFilesDone));
        m_pBytes->setText(QStringLiteral("%1 MiB").arg(MiB(progress.nBytesDone)));
        m_pBar->setRange(0, 0);
        return;
    }
    m_pFiles->setText(QStringLiteral("%1 of %2 files").arg(progress.nFilesDone).arg(progress.nFilesTotal));
    m_pBytes->setText(QStringLiteral("%1 of %2 MiB").arg(MiB(progress.nBytesDone), MiB(progress.nBytesTotal)));
    const std::uint64_t total = std::max<std::uint64_t>(progress.nBytesTotal, 1);
    m_pBar->setRange(0, 1000);
    m_pBar->setValue(static_cast<int>(std::min<std::uint64_t>(1000, progress.nBytesDone * 1000 / total)));
}
