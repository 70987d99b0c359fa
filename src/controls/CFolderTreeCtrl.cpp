/*
 * Extends the shell tree with an "Other machines" root, made only when a message-box service was
 * given. Each node keeps its kind in kKindRole, and PopulateItem sends an opened node on by kind:
 * local nodes go to the base, the root lists machines again, the last entry asks for a location,
 * and machines and their folders are read. A remote read checks the host key off the interface
 * thread, then lists the folder in batches. Each answer finds its node again by a persistent index
 * and the number StartRead gave, and is used only while Waiting still gives that node.
 */
#include "controls/CFolderTreeCtrl.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "controls/CLocationDlg.h"
#include "controls/FolderEntries.h"
#include "engine/HostKeyText.h"
#include "platform/CMessageBoxService.h"
#include "platform/HostKeys.h"
#include "platform/MachineConnections.h"
#include "platform/Paths.h"
#include "platform/RemoteMachine.h"
#include "platform/SshConfigHosts.h"
#include "qtbase/OffThread.h"
#include "qtbase/QtText.h"

// What the machine's own ssh set-up and host key say, found off the interface thread.
struct CKeyVerdict
{
    // Empty when the location's ssh target could not be resolved; check then stays empty too, and
    // strProblem says why.
    std::optional<CResolvedHost> host;
    std::optional<CHostKeyCheck> check; // none: the machine could not be asked, for the reason in strProblem
    std::string strProblem;
};

enum class CFolderTreeCtrl::EKind
{
    Local,        // a drive or folder of this machine, or one of its roots
    Others,       // the "Other machines" root
    Machine,      // a machine, standing for the folder of its location
    RemoteFolder, // a folder below a machine
    AskEntry,     // the entry that asks for a location
};

namespace {

constexpr int kKindRole = Qt::UserRole + 10;
// Holds the full location, "nas:/" for a configured host nas, while the node's text may be shorter
// ("nas"); LocationOf and AskForLocation go by this value.
constexpr int kLocationRole = Qt::UserRole + 11; // a machine's location, as it shows

// Runs on the worker thread of ReadRemote; the key is checked only for a host that resolved.
CKeyVerdict CheckKeyOf(const CRemoteLocation& location)
{
    CKeyVerdict verdict;
    verdict.host = ResolveHost(SshTargetOf(location), &verdict.strProblem);
    if (verdict.host)
        verdict.check = CheckHostKey(*verdict.host, &verdict.strProblem);
    return verdict;
}

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent, CMessageBoxService* messageBoxes)
    : CShellTreeCtrl(parent), m_pMessageBoxes(messageBoxes), m_pConnections(std::make_shared<CMachineConnections>())
{
    // No expand buttons and no lines: folders open with a double click.
    setRootIsDecorated(false);
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
}

CFolderTreeCtrl::~CFolderTreeCtrl() = default;

bool CFolderTreeCtrl::ShowFile(const std::string&) const
{
    return false;
}

// A node that never had a kind set reads 0 here, the first kind, Local, so nodes the base tree
// makes count as local without being marked.
CFolderTreeCtrl::EKind CFolderTreeCtrl::KindOf(const QTreeWidgetItem* item)
{
    return static_cast<EKind>(item->data(0, kKindRole).toInt());
}

// The root pointer is cleared first: without a message-box service no root is made, and
// AskForLocation tests the pointer after its dialog.
void CFolderTreeCtrl::Refresh(bool deleteAll)
{
    CShellTreeCtrl::Refresh(deleteAll);
    m_hOthersItem = nullptr;
    if (m_pMessageBoxes == nullptr)
        return;
    const int image = AddImage(QFileIconProvider().icon(QFileIconProvider::Network));
    m_hOthersItem = NewItem({}, QStringLiteral("Other machines"), image, image, true);
    m_hOthersItem->setData(0, kKindRole, static_cast<int>(EKind::Others));
    m_hOthersItem->setToolTip(0, QStringLiteral("Folders on other machines, reached over SSH"));
    addTopLevelItem(m_hOthersItem);
}

std::string CFolderTreeCtrl::GetItemFullPath(QTreeWidgetItem* item) const
{
    if (item == nullptr || KindOf(item) == EKind::Local)
        return CShellTreeCtrl::GetItemFullPath(item);
    std::optional<CRemoteLocation> location = LocationOf(item);
    if (!location)
        return {};
    location->strPath = WithTrailingSeparator(location->strPath);
    return RemoteLocationText(*location);
}

void CFolderTreeCtrl::PopulateItem(QTreeWidgetItem* item)
{
    switch (KindOf(item)) {
    case EKind::Others:
        OfferMachines();
        return;
    case EKind::Machine:
    case EKind::RemoteFolder:
        ReadRemote(item);
        return;
    case EKind::AskEntry:
        // Opened as a folder is, by a double click or the Right key; deferred, so that the dialog opens
        // once the click or the key that asked for it is over.
        QTimer::singleShot(0, this, &CFolderTreeCtrl::AskForLocation);
        return;
    default:
        CShellTreeCtrl::PopulateItem(item);
    }
}

// Configured hosts come first as "host:/", then the typed locations in the order typed, skipping
// any already listed, so typing "nas:/" for a configured nas adds no second node.
void CFolderTreeCtrl::OfferMachines()
{
    DeleteChildItems(m_hOthersItem, false);
    std::vector<std::string> locations;
    for (const std::string& host : ConfiguredHosts())
        locations.push_back(host + ":/");
    for (const std::string& typed : m_typed) {
        if (std::find(locations.begin(), locations.end(), typed) == locations.end())
            locations.push_back(typed);
    }
    const QIcon machineIcon = QFileIconProvider().icon(QFileIconProvider::Computer);
    for (const std::string& location : locations) {
        // A machine of the configuration shows by its name alone; its location is its root folder.
        const std::string shown = location.ends_with(":/") && !location.starts_with("sftp:")
                                      ? location.substr(0, location.size() - 2)
                                      : location;
        QTreeWidgetItem* machine = NewPathItem({}, ToQt(shown), machineIcon, true);
        machine->setData(0, kKindRole, static_cast<int>(EKind::Machine));
        machine->setData(0, kLocationRole, ToQt(location));
        machine->setToolTip(0, ToQt(location));
        m_hOthersItem->addChild(machine);
    }
    QTreeWidgetItem* ask = NewPathItem({}, QStringLiteral("Type a location..."), QIcon(), true);
    ask->setData(0, kKindRole, static_cast<int>(EKind::AskEntry));
    ask->setToolTip(0, QStringLiteral("A folder on another machine: user@host:/folder or sftp://host/folder"));
    m_hOthersItem->addChild(ask);
}

// The modal dialog runs its own event loop, so the root is tested only after it returns.
// m_pMessageBoxes is used untested because the asking entry exists only below a root that Refresh
// makes when a service was given.
void CFolderTreeCtrl::AskForLocation()
{
    CLocationDlg dialog(ConfiguredHosts(), *m_pMessageBoxes, window());
    const bool given = dialog.exec() == QDialog::Accepted;
    if (m_hOthersItem == nullptr)
        return;
    // The entry closes again: it holds nothing but the question.
    const int last = m_hOthersItem->childCount() - 1;
    if (last >= 0 && KindOf(m_hOthersItem->child(last)) == EKind::AskEntry)
        collapseItem(m_hOthersItem->child(last));
    if (!given)
        return;
    // Kept in the same text form as the machine nodes' location role, so the search below can
    // match it; if it equals a configured "host:/", that configured node comes first and is the
    // one opened.
    const std::string location = RemoteLocationText(dialog.Location());
    if (std::find(m_typed.begin(), m_typed.end(), location) == m_typed.end())
        m_typed.push_back(location);
    // Offered again with the new machine, which is then opened.
    collapseItem(m_hOthersItem);
    expandItem(m_hOthersItem);
    for (int i = 0; i < m_hOthersItem->childCount(); ++i) {
        QTreeWidgetItem* machine = m_hOthersItem->child(i);
        if (FromQt(machine->data(0, kLocationRole).toString()) == location) {
            setCurrentItem(machine);
            expandItem(machine);
            return;
        }
    }
}

// Walks up through the folder nodes, joining their names from the machine down, then onto the
// machine's own path. Empty when the walk does not end at a machine node, for a null item, or when
// the stored location does not parse; the parse problem is dropped.
std::optional<CRemoteLocation> CFolderTreeCtrl::LocationOf(const QTreeWidgetItem* item) const
{
    std::string relative;
    const QTreeWidgetItem* machine = item;
    while (machine != nullptr && KindOf(machine) == EKind::RemoteFolder) {
        relative = relative.empty() ? NameOf(machine) : JoinPath(NameOf(machine), relative);
        machine = machine->parent();
    }
    if (machine == nullptr || KindOf(machine) != EKind::Machine)
        return std::nullopt;
    std::string problem;
    std::optional<CRemoteLocation> location =
        ParseRemoteLocation(FromQt(machine->data(0, kLocationRole).toString()), &problem);
    if (location && !relative.empty())
        location->strPath = JoinPath(location->strPath, relative);
    return location;
}

void CFolderTreeCtrl::ReadRemote(QTreeWidgetItem* item)
{
    const std::optional<CRemoteLocation> location = LocationOf(item);
    DeleteChildItems(item, false);
    const int request = StartRead(item);
    ShowStatus(item, kReadingText, false);
    if (!location)
        return;
    const QPersistentModelIndex index(indexFromItem(item));
    // A machine whose key passed once this session is listed at once, without a second check.
    if (m_trusted.count(MachineOf(*location)) != 0) {
        ListRemote(index, request, *location);
        return;
    }
    RunOffThread<CKeyVerdict>(
        this, [location = *location] { return CheckKeyOf(location); },
        [this, index, request, location = *location](CKeyVerdict& verdict) {
            OnKeyChecked(index, request, location, verdict);
        });
}

// A missing check shows its problem on the node, a changed key is refused with a message, and an
// unknown key is asked about. A known key and one just trusted both put the machine into
// m_trusted, even if the node went away during the question, so the next read skips the check.
void CFolderTreeCtrl::OnKeyChecked(const QPersistentModelIndex& index, int request, const CRemoteLocation& location,
                                   const CKeyVerdict& verdict)
{
    QTreeWidgetItem* item = Waiting(index, request);
    if (item == nullptr)
        return;
    if (!verdict.check) {
        ShowStatus(item, ToQt(verdict.strProblem), true);
        return;
    }
    if (verdict.check->state == EHostKey::Changed) {
        ShowStatus(item, QStringLiteral("Not read: the machine's host key has changed"), true);
        m_pMessageBoxes->Show("Host key changed", ChangedHostKeyText(*verdict.host, *verdict.check), MB_ICONSTOP);
        return;
    }
    if (verdict.check->state == EHostKey::Unknown) {
        std::string problem;
        const bool trusted = TrustKey(verdict, &problem);
        // The question may have taken long: the node is looked up again.
        item = Waiting(index, request);
        if (!trusted) {
            if (item != nullptr)
                ShowStatus(item, ToQt(problem), true);
            return;
        }
    }
    m_trusted.insert(MachineOf(location));
    if (item != nullptr)
        ListRemote(index, request, location);
}

// When the key is not trusted, the problem goes back for the node alone; when filing the key fails
// (a nonzero result), it is shown in a message box as well.
bool CFolderTreeCtrl::TrustKey(const CKeyVerdict& verdict, std::string* problem)
{
    if (m_pMessageBoxes->Show("Unknown host key", TrustHostKeyQuestion(*verdict.host, *verdict.check),
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
        *problem = "Not read: its host key was not trusted";
        return false;
    }
    if (AcceptHostKey(*verdict.host, *verdict.check, problem) != 0) {
        m_pMessageBoxes->Show("Unknown host key", *problem, MB_ICONSTOP);
        return false;
    }
    return true;
}

void CFolderTreeCtrl::ListRemote(const QPersistentModelIndex& index, int request, const CRemoteLocation& location)
{
    // The reading function holds its own copy of the shared connections and the location, not the
    // tree; each batch and the final result check Waiting before touching a node.
    Lister().Read([connections = m_pConnections,
                   location](const CFolderLister::CBatchSink& sink) { return connections->ReadFolder(location, sink); },
                  {[this, index, request](std::vector<CFolderEntry>&& entries) {
                       if (QTreeWidgetItem* item = Waiting(index, request))
                           AddRemoteFolders(item, entries);
                   },
                   [this, index, request](const std::string& problem) {
                       if (QTreeWidgetItem* item = Waiting(index, request))
                           FinishRead(item, problem);
                   }});
}

// Files are skipped. A binary search runs over the children above the status line: a child that
// sorts before the entry moves the start past it. With children a, c and the status line and entry
// b: end 2, middle 1 (c) gives end 1, middle 0 (a) gives start 1, so b goes in at 1.
void CFolderTreeCtrl::AddRemoteFolders(QTreeWidgetItem* item, const std::vector<CFolderEntry>& entries)
{
    const CEntryOrder order;
    // Each batch goes in among the folders read before, in the order a file manager shows them; the
    // status line stays last.
    for (const CFolderEntry& entry : entries) {
        if (!entry.bFolder)
            continue;
        const QString text = ToQt(entry.strName);
        int before = 0;
        int end = item->childCount() - (StatusOf(item) != nullptr ? 1 : 0);
        while (before < end) {
            const int middle = (before + end) / 2;
            const QTreeWidgetItem* child = item->child(middle);
            if (order.Before({NameOf(child), true}, child->text(0), entry, text))
                before = middle + 1;
            else
                end = middle;
        }
        QTreeWidgetItem* folder = NewPathItem(entry.strName, text, FolderIcon(), true);
        folder->setData(0, kKindRole, static_cast<int>(EKind::RemoteFolder));
        item->insertChild(before, folder);
    }
}

