/*
 * Drives the folder dialog with double clicks, the way a person would, to reach a folder and then
 * pick it or cancel. AnswerPicker waits for the next modal window, requires it to be the folder
 * dialog and walks it there with GoTo. GoTo loops one double click at a time: it goes up while the
 * shown folder does not lead to the target, then goes down one name at a time.
 */
#include "FolderPicker.h"

#include <QListWidget>
#include <gtest/gtest.h>

#include "UserInput.h"
#include "controls/CFolderDialog.h"

void GoTo(CFolderDialog& picker, const std::string& folder)
{
    auto* list = picker.findChild<QListWidget*>(QStringLiteral("folderList"));
    while (picker.ShownFolder() != folder) {
        // The trailing slash keeps "/home" from matching "/homework"; the root already ends in
        // one.
        const std::string shown = picker.ShownFolder() == "/" ? "/" : picker.ShownFolder() + "/";
        std::string next = "..";
        if (folder.compare(0, shown.size(), shown) == 0)
            next = folder.substr(shown.size(), folder.find('/', shown.size()) - shown.size());
        QListWidgetItem* item = list->findItems(QString::fromStdString(next), Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << next << " in " << shown;
        list->scrollToItem(item);
        DoubleClick(list, list->viewport()->mapTo(list, list->visualItemRect(item).center()));
    }
}

void AnswerPicker(const std::string& folder)
{
    WhenModal([folder](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("folderDialog"));
        auto* picker = static_cast<CFolderDialog*>(modal);
        if (!folder.empty())
            GoTo(*picker, folder);
        Click(picker->findChild<QWidget*>(QString::fromLatin1(folder.empty() ? "cancelButton" : "selectButton")));
    });
}
