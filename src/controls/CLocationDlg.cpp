#include "controls/CLocationDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/CMessageBoxService.h"
#include "qtbase/QtText.h"

CLocationDlg::CLocationDlg(const std::vector<std::string>& hosts, CMessageBoxService& messageBoxes, QWidget* parent)
    : QDialog(parent), m_messageBoxes(messageBoxes), m_pLocation(new QComboBox(this))
{
    setObjectName(QStringLiteral("locationDlg"));
    setWindowTitle(QStringLiteral("Other machine"));
    auto* label = new QLabel(QStringLiteral("&Folder on another machine:"), this);
    label->setBuddy(m_pLocation);
    m_pLocation->setObjectName(QStringLiteral("locationEdit"));
    m_pLocation->setEditable(true);
    m_pLocation->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& host : hosts)
        m_pLocation->addItem(ToQt(host + ":/"));
    m_pLocation->setCurrentIndex(-1);
    m_pLocation->setAccessibleDescription(QStringLiteral("As user@host:/folder or sftp://user@host:port/folder; "
                                                         "the list holds the machines of your ssh configuration"));
    auto* hint = new QLabel(QStringLiteral("As user@host:/folder or sftp://user@host:port/folder"), this);
    hint->setObjectName(QStringLiteral("locationHint"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("O&K"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pLocation);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &CLocationDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
    setFixedSize(sizeHint());
    m_pLocation->setFocus();
}

void CLocationDlg::OnOK()
{
    const std::string text = FromQt(m_pLocation->currentText().trimmed());
    std::string problem;
    std::optional<CRemoteLocation> location =
        LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt;
    if (!location) {
        // A local path, or nothing, is no machine: the tree's other roots show this one's folders.
        if (problem.empty())
            problem = "\"" + text + "\" is no location on another machine: write user@host:/folder or "
                                    "sftp://host/folder.";
        m_messageBoxes.Show("INFO BOX", problem, MB_ICONINFORMATION);
        m_pLocation->setFocus();
        return;
    }
    m_location = std::move(*location);
    accept();
}
