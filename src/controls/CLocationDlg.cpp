/*
 * Builds the dialog that asks for a folder on another machine and checks the answer before it
 * closes. The constructor lays out the field, the host list and the buttons and wires them. OnOK
 * parses what was typed into a CRemoteLocation, which Location() then returns. Picking a host
 * copies its text into the field. Activating a host and pressing OK both go through OnOK, which
 * accepts only a parsed location; otherwise it shows why and puts focus back on the field.
 */
#include "controls/CLocationDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/OkCancelButtons.h"
#include "platform/CMessageBoxService.h"
#include "qtbase/QtText.h"

CLocationDlg::CLocationDlg(const std::vector<std::string>& hosts, CMessageBoxService& messageBoxes, QWidget* parent)
    : QDialog(parent), m_messageBoxes(messageBoxes), m_pLocation(new QLineEdit(this)), m_pHosts(new QListWidget(this))
{
    setObjectName(QStringLiteral("locationDlg"));
    setWindowTitle(QStringLiteral("Other machine"));
    auto* label = new QLabel(QStringLiteral("&Folder on another machine:"), this);
    label->setBuddy(m_pLocation);
    m_pLocation->setObjectName(QStringLiteral("locationEdit"));
    m_pLocation->setPlaceholderText(QStringLiteral("user@host:/folder or sftp://host:port/folder"));
    m_pLocation->setAccessibleDescription(QStringLiteral("As user@host:/folder or sftp://user@host:port/folder"));
    auto* hostsLabel = new QLabel(QStringLiteral("&Machines of your ssh configuration:"), this);
    hostsLabel->setBuddy(m_pHosts);
    m_pHosts->setObjectName(QStringLiteral("hostList"));
    for (const std::string& host : hosts)
        m_pHosts->addItem(ToQt(host + ":/"));
    const COkCancelButtons buttons = MakeOkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pLocation);
    layout->addWidget(hostsLabel);
    layout->addWidget(m_pHosts);
    layout->addWidget(buttons.pBox);
    // Any change of the current row writes its text into the field, whether by click or by arrow
    // key.
    connect(m_pHosts, &QListWidget::currentTextChanged, m_pLocation, &QLineEdit::setText);
    // A double click or Enter on a host goes through the same check as OK, not straight to
    // accept().
    connect(m_pHosts, &QListWidget::itemActivated, this, &CLocationDlg::OnOK);
    connect(buttons.pOk, &QPushButton::clicked, this, &CLocationDlg::OnOK);
    // The list is fixed at four rows plus its frame, so a long ssh configuration scrolls instead
    // of stretching the dialog. For example, 20-pixel rows and a 1-pixel frame give 82.
    m_pHosts->setFixedHeight(m_pHosts->sizeHintForRow(0) * 4 + 2 * m_pHosts->frameWidth());
    setMinimumWidth(320);
    // This runs after the minimum width is set, so the fixed size respects it.
    setFixedSize(sizeHint());
    m_pLocation->setFocus();
}

void CLocationDlg::OnOK()
{
    const std::string text = FromQt(m_pLocation->text().trimmed());
    std::string problem;
    // Only text that LooksRemote is parsed, and only the parser fills in problem. A local path or
    // empty text gives nullopt with problem still empty.
    std::optional<CRemoteLocation> location = LooksRemote(text) ? ParseRemoteLocation(text, &problem) : std::nullopt;
    if (!location) {
        // A local path, or nothing, is no machine: the tree's other roots show this one's folders.
        if (problem.empty())
            problem =
                "\"" + text + "\" is no location on another machine: write user@host:/folder or sftp://host/folder.";
        m_messageBoxes.Show("INFO BOX", problem, MB_ICONINFORMATION);
        m_pLocation->setFocus();
        return;
    }
    // The location is stored before accept(), so Location() holds it as soon as the dialog
    // returns.
    m_location = std::move(*location);
    accept();
}
