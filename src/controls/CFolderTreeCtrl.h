#pragma once

#include <QPersistentModelIndex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/CShellTreeCtrl.h"
#include "platform/RemoteLocation.h"

class CMachineConnections;
class CMessageBoxService;
struct CKeyVerdict;

// The destination tree: drives, the desktop folder and folders, no files; with a message-box service, also
// "Other machines": the machines of the person's ssh configuration, the locations typed in (an entry at
// the end asks for one), and below each its folders. A machine's folders are read off the interface thread
// ("reading..." shows meanwhile, and what goes wrong shows on the node), after its host key was checked:
// a key no known_hosts file holds is shown and asked about, a changed one refused.
class CFolderTreeCtrl final : public CShellTreeCtrl
{
public:
    explicit CFolderTreeCtrl(QWidget* parent, CMessageBoxService* messageBoxes = nullptr);
    ~CFolderTreeCtrl() override;

    bool ShowFile(const std::string& name) const override;
    void Refresh(bool deleteAll) override;
    // On another machine, the folder's location as a to path takes it ("nas:/backups/"), with the separator.
    std::string GetItemFullPath(QTreeWidgetItem* item) const override;

    QTreeWidgetItem* OtherMachinesItem() const { return m_hOthersItem; }

protected:
    void PopulateItem(QTreeWidgetItem* item) override;

private:
    enum class EKind;
    static EKind KindOf(const QTreeWidgetItem* item);

    // The machines offered below "Other machines", then the entry that asks for another.
    void OfferMachines();
    void AskForLocation();
    // The folder a machine's node or a folder below it stands for.
    std::optional<CRemoteLocation> LocationOf(const QTreeWidgetItem* item) const;
    // Reads the folders of a machine's node or of a folder below it, its host key checked first.
    void ReadRemote(QTreeWidgetItem* item);
    void OnKeyChecked(const QPersistentModelIndex& index, int request, const CRemoteLocation& location,
                      const CKeyVerdict& verdict);
    // Whether the person trusts an unknown key; it is filed in known_hosts when they do. *problem says
    // why not.
    bool TrustKey(const CKeyVerdict& verdict, std::string* problem);
    void ListRemote(const QPersistentModelIndex& index, int request, const CRemoteLocation& location);
    void AddRemoteFolders(QTreeWidgetItem* item, const std::vector<CFolderEntry>& entries);

    CMessageBoxService* m_pMessageBoxes;
    QTreeWidgetItem* m_hOthersItem = nullptr;
    std::vector<std::string> m_typed; // the locations typed in, as they show
    std::set<std::string> m_trusted;  // the machines whose host key was found known, this session
    std::shared_ptr<CMachineConnections> m_pConnections;
};
