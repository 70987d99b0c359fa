/*
 * Builds a dialog that shows ssh's prompt above a field whose input is hidden. OK accepts and
 * Cancel rejects, and Answer() reads the field after the dialog returns.
 */
#include "controls/CPasswordDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/OkCancelButtons.h"

CPasswordDlg::CPasswordDlg(const QString& prompt, QWidget* parent) : QDialog(parent), m_pAnswer(new QLineEdit(this))
{
    setObjectName(QStringLiteral("passwordDlg"));
    setWindowTitle(QStringLiteral("Zephyrcask: other machine"));
    // The prompt is trimmed so that trailing spaces or newlines are neither shown nor read out.
    auto* label = new QLabel(prompt.trimmed(), this);
    label->setObjectName(QStringLiteral("prompt"));
    label->setWordWrap(true);
    label->setBuddy(m_pAnswer);
    m_pAnswer->setObjectName(QStringLiteral("answer"));
    m_pAnswer->setEchoMode(QLineEdit::Password);
    // The field's accessible name is the prompt itself, so a screen reader says what is being
    // asked.
    m_pAnswer->setAccessibleName(prompt.trimmed());
    const COkCancelButtons buttons = MakeOkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pAnswer);
    layout->addWidget(buttons.pBox);
    // MakeOkCancelButtons leaves OK unconnected; here it simply accepts.
    connect(buttons.pOk, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(320);
    setFixedSize(sizeHint());
    m_pAnswer->setFocus();
}

QString CPasswordDlg::Answer() const
{
    return m_pAnswer->text();
}
