/*
 * Shows one folder at a time as a list of its subfolders, with ".." first below any folder but the
 * root. A double click rebuilds the list for the folder chosen, and Select writes the folder shown
 * into the caller's string. Each entry keeps its name's bytes beside the shown text, so a path is
 * built from what the listing gave, not from the text as it shows.
 */
#include "controls/CFolderDialog.h"

#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>
#include <vector>

#include "qtbase/QtText.h"
#include "controls/FolderEntries.h"
#include "platform/Paths.h"

namespace {

constexpr int kNameRole = Qt::UserRole;
const char* const kParentEntry = "..";

// Only entries marked as folders are kept, in the order the listing gives them.
std::vector<std::string> SubFolders(const std::string& folder)
{
    std::vector<std::string> names;
    for (const CFolderEntry& entry : ListFolderEntries(folder)) {
        if (entry.bFolder)
            names.push_back(entry.strName);
    }
    return names;
}

} // namespace

CFolderDialog::CFolderDialog(std::string* path, QWidget* parent)
    : QDialog(parent), m_pPath(path), m_pLocation(new QLabel(this)), m_pFolders(new QListWidget(this))
{
    setObjectName(QStringLiteral("folderDialog"));
    setWindowTitle(QStringLiteral("Choose folder"));
    resize(420, 360);
    m_pLocation->setObjectName(QStringLiteral("shownFolder"));
    m_pLocation->setTextFormat(Qt::PlainText);
    m_pFolders->setObjectName(QStringLiteral("folderList"));
    m_pFolders->setAccessibleName(QStringLiteral("Folders"));
    m_pFolders->setAccessibleDescription(QStringLiteral("The folders of the folder shown above; a double click "
                                                        "opens one"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* select = buttons->addButton(QStringLiteral("Select"), QDialogButtonBox::AcceptRole);
    select->setObjectName(QStringLiteral("selectButton"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLocation);
    layout->addWidget(m_pFolders);
    layout->addWidget(buttons);
    connect(select, &QPushButton::clicked, this, &CFolderDialog::OnSelect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // ".." leads to the parent of the folder shown; any other name is appended after the folder
    // shown, which gets a trailing separator first.
    connect(m_pFolders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const std::string name = item->data(kNameRole).toByteArray().toStdString();
        ShowFolder(name == kParentEntry ? ParentFolder(m_strShown) : WithTrailingSeparator(m_strShown) + name);
    });

    char current[4096];
    // When getcwd fails, as it does for a current folder whose path does not fit the 4096 bytes,
    // the root is shown instead.
    ShowFolder(::getcwd(current, sizeof current) != nullptr ? current : "/");
}

void CFolderDialog::ShowFolder(const std::string& folder)
{
    m_strShown = folder;
    m_pLocation->setText(ToQt(folder));
    m_pFolders->clear();
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    std::vector<std::string> names = SubFolders(folder);
    // The root, the separator alone, has no parent to offer.
    if (folder != std::string(1, kSeparator))
        names.insert(names.begin(), kParentEntry);
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(icon, ToQt(name), m_pFolders);
        item->setData(kNameRole, QByteArray::fromStdString(name));
    }
}

// The caller's string is written only here, and Cancel leaves it as it was; the pointer given to
// the constructor must stay valid and non-null while the dialog can be accepted.
void CFolderDialog::OnSelect()
{
    *m_pPath = m_strShown;
    accept();
}
