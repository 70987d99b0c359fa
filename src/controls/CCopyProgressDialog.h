#pragma once

#include <QDialog>
#include <functional>

#include "engine/CopyProgress.h"

class QLabel;
class QProgressBar;

// Carries out a long file operation without freezing the window: the operation runs on a worker
// thread while the caller waits; when it takes longer than about a second, a modal progress window
// shows files and bytes done, the current file and a Cancel button. Returns when the operation ended.
void RunWithProgressWindow(QWidget* owner, const std::function<void(CCopyMonitor&)>& operation);

// The progress window itself.
class CCopyProgressDialog final : public QDialog
{
public:
    explicit CCopyProgressDialog(QWidget* owner);

    void Show(const CCopyProgress& progress);
    bool IsCancelled() const { return m_bCancelled; }

private:
    QLabel* m_pFiles;
    QLabel* m_pBytes;
    QLabel* m_pCurrent;
    QProgressBar* m_pBar;
    bool m_bCancelled = false;
};
