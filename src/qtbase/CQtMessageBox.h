#pragma once

#include "platform/CMessageBoxService.h"

class QWidget;

// Message boxes as modal QMessageBoxes (CMessageBoxDialog) over the window that is active when they are
// shown.
class CQtMessageBox final : public CMessageBoxService
{
public:
    explicit CQtMessageBox(QWidget* fallbackOwner) : m_pFallbackOwner(fallbackOwner) {}

    int Show(const std::string& caption, const std::string& text, unsigned type) override;
    // The details are plain text behind the box's "Show Details..." button, in a fixed-pitch font.
    int ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                        unsigned type) override;
    void SetFallbackOwner(QWidget* owner) { m_pFallbackOwner = owner; }

private:
    QWidget* m_pFallbackOwner;
};
