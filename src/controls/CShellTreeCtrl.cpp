#include "controls/CShellTreeCtrl.h"

#include <QFileIconProvider>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "qtbase/QtText.h"
#include "controls/FolderEntries.h"
#include "qtbase/FullTextToolTip.h"
#include "platform/Paths.h"
#include "platform/SystemPlaces.h"

namespace {

// Each item keeps the entry's own name on disk (bytes, which need not be UTF-8): its path is built from
// these, whatever the text shown.
constexpr int kNameRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kRequestRole = Qt::UserRole + 3; // an item's read under way
constexpr int kStatusRole = Qt::UserRole + 4;  // a line that says how a read goes

// A folder read within this shows at once, without "reading..." coming and going.
constexpr std::chrono::milliseconds kReadAtOnce(20);
// Entries added in one turn of the event loop: a few milliseconds' work.
constexpr std::size_t kEntriesAtOnce = 1000;

// An item whose picture is the tree's image of its own index, the open one while it is selected: the
// tree paints from its image list, so what the list holds is what the person sees.
class CImageItem final : public QTreeWidgetItem
{
public:
    explicit CImageItem(const QString& text) : QTreeWidgetItem(QStringList{text}) {}

    QVariant data(int column, int role) const override
    {
        if (column != 0 || role != Qt::DecorationRole || treeWidget() == nullptr)
            return QTreeWidgetItem::data(column, role);
        const int image = QTreeWidgetItem::data(0, isSelected() ? kSelectedImageRole : kImageRole).toInt();
        return static_cast<const CShellTreeCtrl*>(treeWidget())->Image(image);
    }
};

std::string DriveText(const std::string& drive)
{
    return drive.size() > 1 && EndsWithSeparator(drive) ? drive.substr(0, drive.size() - 1) : drive;
}

} // namespace

const QString CShellTreeCtrl::kReadingText = QStringLiteral("reading...");

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeWidget(parent), m_lister(this)
{
    const QFileIconProvider icons;
    m_fileIcon = icons.icon(QFileIconProvider::File);
    m_folderIcon = icons.icon(QFileIconProvider::Folder);
    m_driveIcon = icons.icon(QFileIconProvider::Drive);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    ShowFullTextWhenCut(this);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { PopulateItem(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { DeleteChildItems(item, true); });
}

bool CShellTreeCtrl::ShowFile(const std::string&) const
{
    return true;
}

void CShellTreeCtrl::Refresh(bool deleteAll)
{
    if (deleteAll)
        clear();
    m_strDesktopPath = GetDesktopFolder();
    m_imageList.Clear();
    // Two blank images first: a placeholder's image 0 shows nothing.
    m_imageList.Add(QIcon());
    m_imageList.Add(QIcon());
    const QIcon desktopIcon(QStringLiteral(":/pictures/desktop.png"));
    const QIcon drivesIcon(QStringLiteral(":/pictures/drives.png"));
    const int desktopImage = m_imageList.Add(desktopIcon);
    const int drivesImage = m_imageList.Add(drivesIcon);

    m_hDrivesItem = NewItem({}, QStringLiteral("Drives"), drivesImage, drivesImage, true);
    addTopLevelItem(m_hDrivesItem);
    const std::string desktopName(LastPathComponent(m_strDesktopPath));
    m_hDesktopItem = NewItem(m_strDesktopPath, ToQt(desktopName.empty() ? m_strDesktopPath : desktopName), desktopImage,
                             desktopImage, true);
    addTopLevelItem(m_hDesktopItem);
}

std::string CShellTreeCtrl::GetItemFullPath(QTreeWidgetItem* item) const
{
    return item == nullptr || item->text(0).isEmpty() || IsStatus(item) ? std::string() : BuildItemPath(item, {});
}

std::pair<int, int> CShellTreeCtrl::ImagesOf(const QTreeWidgetItem* item) const
{
    return {item->data(0, kImageRole).toInt(), item->data(0, kSelectedImageRole).toInt()};
}

void CShellTreeCtrl::PopulateItem(QTreeWidgetItem* item)
{
    if (item != m_hDrivesItem) {
        // Read while the item still has a child, so that the path ends with the separator.
        const std::string folder = BuildItemPath(item, {});
        DeleteChildItems(item, false);
        ReadLocal(item, folder);
        return;
    }
    DeleteChildItems(item, false);
    m_szDrives = GetLogicalDrives();
    QList<QTreeWidgetItem*> children;
    for (const std::string& drive : m_szDrives)
        children.append(NewPathItem(drive, ToQt(DriveText(drive)), m_driveIcon, true));
    if (children.isEmpty())
        AddPlaceholder(item);
    else
        item->addChildren(children);
}

void CShellTreeCtrl::ReadLocal(QTreeWidgetItem* item, const std::string& folder)
{
    const int request = StartRead(item);
    m_localReads.insert(request);
    const QPersistentModelIndex index(indexFromItem(item));
    auto entries = std::make_shared<std::vector<CFolderEntry>>();
    m_lister.Read(
        [folder](const CFolderLister::CBatchSink& sink) {
            // Put in order there too: a collator's order of 100,000 names takes a while.
            sink(ListFolderEntries(folder));
            return std::string();
        },
        {[entries](std::vector<CFolderEntry>&& read) { *entries = std::move(read); },
         [this, index, request, entries](const std::string&) { AddLocalEntries(index, request, entries, 0); }},
        kReadAtOnce);
    if (QTreeWidgetItem* waiting = Waiting(index, request))
        ShowStatus(waiting, kReadingText, false);
}

void CShellTreeCtrl::AddLocalEntries(const QPersistentModelIndex& index, int request,
                                     const std::shared_ptr<std::vector<CFolderEntry>>& entries, std::size_t from)
{
    QTreeWidgetItem* item = Waiting(index, request);
    if (item == nullptr) {
        m_localReads.erase(request); // closed or read again meanwhile
        return;
    }
    const std::size_t end = std::min(entries->size(), from + kEntriesAtOnce);
    QList<QTreeWidgetItem*> children;
    for (std::size_t i = from; i < end; ++i) {
        const CFolderEntry& entry = (*entries)[i];
        if (entry.bFolder)
            children.append(NewPathItem(entry.strName, ToQt(entry.strName), m_folderIcon, true));
        else if (ShowFile(entry.strName))
            children.append(NewPathItem(entry.strName, ToQt(entry.strName), m_fileIcon, false));
    }
    item->insertChildren(item->childCount() - (StatusOf(item) != nullptr ? 1 : 0), children);
    if (end < entries->size()) {
        QTimer::singleShot(0, this, [this, index, request, entries, end] { AddLocalEntries(index, request, entries, end); });
        return;
    }
    m_localReads.erase(request);
    FinishRead(item, {});
}

int CShellTreeCtrl::StartRead(QTreeWidgetItem* item)
{
    const int request = ++m_nRequests;
    item->setData(0, kRequestRole, request);
    return request;
}

QTreeWidgetItem* CShellTreeCtrl::Waiting(const QPersistentModelIndex& index, int request) const
{
    QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
    return item != nullptr && item->isExpanded() && item->data(0, kRequestRole).toInt() == request ? item : nullptr;
}

void CShellTreeCtrl::FinishRead(QTreeWidgetItem* item, const std::string& problem)
{
    item->setData(0, kRequestRole, 0);
    if (!problem.empty()) {
        ShowStatus(item, ToQt(problem), true);
        return;
    }
    delete StatusOf(item);
    if (item->childCount() == 0)
        AddPlaceholder(item);
}

bool CShellTreeCtrl::IsStatus(const QTreeWidgetItem* item)
{
    return item->data(0, kStatusRole).toBool();
}

QTreeWidgetItem* CShellTreeCtrl::StatusOf(const QTreeWidgetItem* item) const
{
    const int last = item->childCount() - 1;
    return last >= 0 && IsStatus(item->child(last)) ? item->child(last) : nullptr;
}

void CShellTreeCtrl::ShowStatus(QTreeWidgetItem* item, const QString& text, bool problem)
{
    QTreeWidgetItem* status = nullptr;
    if (problem) {
        // What went wrong takes the place of the entries: what was read before it may be half.
        DeleteChildItems(item, false);
        item->setData(0, kRequestRole, 0);
        status = NewPathItem({}, text, style()->standardIcon(QStyle::SP_MessageBoxWarning), false);
    } else {
        // Without a picture of its own, so that it goes without giving any back.
        status = NewItem({}, text, 0, 0, false);
    }
    status->setData(0, kStatusRole, true);
    status->setToolTip(0, text);
    item->addChild(status);
}

void CShellTreeCtrl::DeleteChildItems(QTreeWidgetItem* item, bool addPlaceholder)
{
    // Every image the removed items held goes back, all at once; the items left are renumbered once.
    std::vector<int> images;
    std::vector<const QTreeWidgetItem*> pending(1, item);
    while (!pending.empty()) {
        const QTreeWidgetItem* parent = pending.back();
        pending.pop_back();
        for (int i = 0; i < parent->childCount(); ++i) {
            const QTreeWidgetItem* child = parent->child(i);
            const auto [image, selectedImage] = ImagesOf(child);
            if (selectedImage != 0 && selectedImage != image)
                images.push_back(selectedImage);
            if (image != 0)
                images.push_back(image);
            pending.push_back(child);
        }
    }
    qDeleteAll(item->takeChildren());
    if (!images.empty()) {
        const std::vector<int> renumbered = m_imageList.Remove(images);
        for (int i = 0; i < topLevelItemCount(); ++i)
            RenumberImages(topLevelItem(i), renumbered);
    }
    if (addPlaceholder)
        AddPlaceholder(item);
}

void CShellTreeCtrl::RenumberImages(QTreeWidgetItem* root, const std::vector<int>& renumbered)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        const auto [image, selectedImage] = ImagesOf(child);
        const auto renumber = [&renumbered](int index) {
            return index >= 0 && index < static_cast<int>(renumbered.size()) ? renumbered[index] : index;
        };
        child->setData(0, kImageRole, renumber(image));
        child->setData(0, kSelectedImageRole, renumber(selectedImage));
        RenumberImages(child, renumbered);
    }
}

std::string CShellTreeCtrl::BuildItemPath(const QTreeWidgetItem* item, std::string suffix) const
{
    const QTreeWidgetItem* parent = item->parent();
    const bool hasChild = item->childCount() > 0;
    if (item == m_hDrivesItem)
        return {};
    if (parent == m_hDrivesItem) {
        const auto index = static_cast<std::size_t>(m_hDrivesItem->indexOfChild(const_cast<QTreeWidgetItem*>(item)));
        if (index < m_szDrives.size())
            return m_szDrives[index] + suffix;
    } else if (item == m_hDesktopItem) {
        return m_strDesktopPath + kSeparator + suffix;
    } else if (parent != nullptr) {
        const std::string name = NameOf(item);
        if (!name.empty())
            suffix = name + kSeparator + suffix;
        suffix = BuildItemPath(parent, suffix);
    }
    // A file's path has no separator behind its name.
    if (!hasChild && !suffix.empty())
        suffix.pop_back();
    return suffix;
}

QTreeWidgetItem* CShellTreeCtrl::NewPathItem(const std::string& name, const QString& text, const QIcon& icon,
                                             bool withPlaceholder)
{
    // Each item owns its two images, normal and open.
    const int image = m_imageList.Add(icon);
    const int selectedImage = m_imageList.Add(icon);
    return NewItem(name, text, image, selectedImage, withPlaceholder);
}

QTreeWidgetItem* CShellTreeCtrl::NewItem(const std::string& name, const QString& text, int image, int selectedImage,
                                         bool withPlaceholder) const
{
    auto* item = new CImageItem(text);
    item->setData(0, kNameRole, QByteArray::fromStdString(name));
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    if (withPlaceholder)
        AddPlaceholder(item);
    return item;
}

std::string CShellTreeCtrl::NameOf(const QTreeWidgetItem* item)
{
    return item->data(0, kNameRole).toByteArray().toStdString();
}

void CShellTreeCtrl::AddPlaceholder(QTreeWidgetItem* item)
{
    auto* placeholder = new CImageItem(QString());
    // Shown blank under an open folder that has nothing to list; a screen reader says why.
    placeholder->setData(0, Qt::AccessibleTextRole, QStringLiteral("Empty"));
    placeholder->setData(0, kImageRole, 0);
    placeholder->setData(0, kSelectedImageRole, 0);
    item->addChild(placeholder);
}
