#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "platform/RemoteLocation.h"

class CMessageBoxService;
class QComboBox;

// Asks for a folder on another machine, written as user@host:/folder or sftp://user@host:port/folder,
// with the machines of the person's ssh configuration offered in its list.
class CLocationDlg final : public QDialog
{
public:
    CLocationDlg(const std::vector<std::string>& hosts, CMessageBoxService& messageBoxes, QWidget* parent);

    // The location given, once the dialog was accepted.
    const CRemoteLocation& Location() const { return m_location; }

private:
    void OnOK();

    CMessageBoxService& m_messageBoxes;
    QComboBox* m_pLocation;
    CRemoteLocation m_location;
};
