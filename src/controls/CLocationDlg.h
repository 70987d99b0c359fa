#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "platform/RemoteLocation.h"

class CMessageBoxService;
class QLineEdit;
class QListWidget;

// Asks for a folder on another machine, written as user@host:/folder or sftp://user@host:port/folder,
// with the machines of the person's ssh configuration offered in a list below: a click on one writes it in
// the field, a double click takes it.
class CLocationDlg final : public QDialog
{
public:
    CLocationDlg(const std::vector<std::string>& hosts, CMessageBoxService& messageBoxes, QWidget* parent);

    // The location given, once the dialog was accepted.
    const CRemoteLocation& Location() const { return m_location; }

private:
    void OnOK();

    CMessageBoxService& m_messageBoxes;
    QLineEdit* m_pLocation;
    QListWidget* m_pHosts;
    CRemoteLocation m_location;
};
