#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "controls/CImageList.h"

// A tree of the file system that fills itself as the user opens it: two roots, "Drives" and the desktop
// folder; a level is read when its parent is expanded and thrown away when it is collapsed. Every
// folder-like item keeps at least one child (a blank placeholder until it is read), which is how an item
// without children is known to be a file. The full path of an item is put together on demand from the
// names of the item and its ancestors.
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

private:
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
};
