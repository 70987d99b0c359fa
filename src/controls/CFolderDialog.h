#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QListWidget;

// Lets the user choose a folder: a modal "Choose folder" window listing the folders of the folder it
// shows (opening in the process's current folder), entered with a double click; "Select" answers with
// the folder shown, "Cancel" with nothing.
class CFolderDialog final : public QDialog
{
public:
    CFolderDialog(std::string* path, QWidget* parent);

    // The folder now shown: a full path without a trailing separator, "/" for the root.
    const std::string& ShownFolder() const { return m_strShown; }
    void ShowFolder(const std::string& folder);

private:
    void OnSelect();

    std::string* m_pPath;
    std::string m_strShown;
    QLabel* m_pLocation;
    QListWidget* m_pFolders;
};
