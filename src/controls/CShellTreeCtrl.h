#pragma once

#include <QIcon>
#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/CImageList.h"
#include "platform/FolderListing.h"
#include "qtbase/CFolderLister.h"

// A tree of the file system that fills itself as the user opens it: two roots, "Drives" and the desktop
// folder; a level is read when its parent is expanded and thrown away when it is collapsed. Every
// folder-like item keeps at least one child (a blank placeholder until it is read), which is how an item
// without children is known to be a file. The full path of an item is put together on demand from the
// names of the item and its ancestors. A folder is read off the interface thread: one read within a
// moment shows at once; a longer one shows "reading..." below it and fills in a few hundred entries at a
// time, the window answering in between.
class CShellTreeCtrl : public QTreeWidget
{
public:
    explicit CShellTreeCtrl(QWidget* parent);

    // Rebuilds the image list and the two collapsed roots.
    virtual void Refresh(bool deleteAll);
    // The item's full path: a folder or drive with a trailing separator, a file without one; empty for
    // a placeholder or the "Drives" root.
    virtual std::string GetItemFullPath(QTreeWidgetItem* item) const;
    // Whether an entry that is not a folder is listed.
    virtual bool ShowFile(const std::string& name) const;

    QTreeWidgetItem* DrivesItem() const { return m_hDrivesItem; }
    QTreeWidgetItem* DesktopItem() const { return m_hDesktopItem; }
    int ImageCount() const { return m_imageList.Count(); }
    // Whether a folder of this machine is still being read or filled in.
    bool IsReading() const { return !m_localReads.empty(); }
    // The picture the tree paints for an image index.
    QIcon Image(int index) const { return m_imageList.At(index); }
    // The normal and selected image indices an item holds.
    std::pair<int, int> ImagesOf(const QTreeWidgetItem* item) const;

protected:
    // Reads the level below item as it is expanded.
    virtual void PopulateItem(QTreeWidgetItem* item);
    void DeleteChildItems(QTreeWidgetItem* item, bool addPlaceholder);
    QTreeWidgetItem* NewPathItem(const std::string& name, const QString& text, const QIcon& icon, bool withPlaceholder);
    QTreeWidgetItem* NewItem(const std::string& name, const QString& text, int image, int selectedImage,
                             bool withPlaceholder) const;
    // Adds an image the tree can paint, for a root of its own; returns its index.
    int AddImage(const QIcon& icon) { return m_imageList.Add(icon); }
    static void AddPlaceholder(QTreeWidgetItem* item);
    // The entry's own name on disk that item shows.
    static std::string NameOf(const QTreeWidgetItem* item);
    const QIcon& FolderIcon() const { return m_folderIcon; }

    // A read of item's level starts: its number, kept on the item until it ends.
    int StartRead(QTreeWidgetItem* item);
    // The item whose read this is, while it waits for it: expanded, and not read again since.
    QTreeWidgetItem* Waiting(const QPersistentModelIndex& index, int request) const;
    // The read is over: its status line goes (or says what went wrong), and an empty level gets its
    // placeholder.
    void FinishRead(QTreeWidgetItem* item, const std::string& problem);
    // A line below item that says how its read goes: "reading...", or what went wrong (which then takes
    // the place of what was read).
    void ShowStatus(QTreeWidgetItem* item, const QString& text, bool problem);
    QTreeWidgetItem* StatusOf(const QTreeWidgetItem* item) const;
    static bool IsStatus(const QTreeWidgetItem* item);
    CFolderLister& Lister() { return m_lister; }
    static const QString kReadingText;

private:
    void ReadLocal(QTreeWidgetItem* item, const std::string& folder);
    // Adds the entries from from on, a few hundred now and the rest on later turns of the event loop.
    void AddLocalEntries(const QPersistentModelIndex& index, int request,
                         const std::shared_ptr<std::vector<CFolderEntry>>& entries, std::size_t from);
    std::string BuildItemPath(const QTreeWidgetItem* item, std::string suffix) const;
    void RenumberImages(QTreeWidgetItem* root, const std::vector<int>& renumbered);

    QTreeWidgetItem* m_hDesktopItem = nullptr;
    std::string m_strDesktopPath;
    QTreeWidgetItem* m_hDrivesItem = nullptr;
    std::vector<std::string> m_szDrives;
    CImageList m_imageList;
    QIcon m_fileIcon;
    QIcon m_folderIcon;
    QIcon m_driveIcon;
    CFolderLister m_lister;
    int m_nRequests = 0;
    std::set<int> m_localReads; // the reads of folders of this machine not yet filled in
};
