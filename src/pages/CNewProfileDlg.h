#pragma once

#include <QDialog>
#include <string>

#include "platform/CClock.h"

class CDialogUnits;
class CMessageBoxService;
class QLineEdit;

// Asks for the name of a new profile. Its creation time is the moment the user confirms.
class CNewProfileDlg final : public QDialog
{
public:
    CNewProfileDlg(const CClock& clock, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    const std::string& Name() const { return m_strName; }
    const CLocalTime& Created() const { return m_created; }

private:
    void OnOK();

    const CClock& m_clock;
    CMessageBoxService& m_messageBoxes;
    QLineEdit* m_pName;
    std::string m_strName;
    CLocalTime m_created;
};
