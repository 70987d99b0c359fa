/*
 * Shows a modal prompt for a new profile's name; on OK with a non-blank name it keeps that name
 * and the clock's current time for the caller to read once exec returns Accepted.
 */
#include "pages/CNewProfileDlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "qtbase/CDialogUnits.h"
#include "qtbase/QtText.h"
#include "platform/CMessageBoxService.h"
#include "store/ProfileRules.h"

CNewProfileDlg::CNewProfileDlg(const CClock& clock, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                               QWidget* parent)
    : QDialog(parent), m_clock(clock), m_messageBoxes(messageBoxes), m_pName(new QLineEdit(this))
{
    setObjectName(QStringLiteral("newProfileDlg"));
    setWindowTitle(QStringLiteral("New Backup Profile"));
    // The size and each control's rectangle are given in dialog units and mapped through units.
    setFixedSize(units.MapSize(180, 93));
    CControlPlacer placer(units);
    placer.Place(new QGroupBox(QStringLiteral("Enter profile name"), this), 10, 10, 159, 40);
    placer.Place(m_pName, 45, 24, 89, 14);
    m_pName->setObjectName(QStringLiteral("profileNameEdit"));
    // The group box around the field is its label.
    m_pName->setAccessibleName(QStringLiteral("Enter profile name"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel never becomes the default when focused, so Enter in the name field goes to OK.
    cancel->setAutoDefault(false);
    placer.Place(cancel, 16, 64, 50, 14);
    auto* ok = new QPushButton(QStringLiteral("O&K"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    placer.Place(ok, 114, 64, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CNewProfileDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pName->setFocus();
}

void CNewProfileDlg::OnOK()
{
    // A profile without a name would be a free slot: it could never be listed or opened again.
    if (IsBlankName(FromQt(m_pName->text()))) {
        m_messageBoxes.Show("INFO BOX", kNameNeededText, MB_ICONINFORMATION);
        m_pName->setFocus();
        return;
    }
    // The time is taken here, not when the dialog opened, so Created is the moment of confirming.
    m_created = m_clock.Now();
    m_strName = FromQt(m_pName->text());
    accept();
}
