#pragma once

#include <QIcon>
#include <vector>

// The icons of a tree's items, by index. Items own their images: what a removed item held is given
// back, and the images after it move down, so the list holds only what the tree still shows.
class CImageList
{
public:
    void Clear() { m_images.clear(); }
    int Add(const QIcon& icon);
    int Count() const { return static_cast<int>(m_images.size()); }
    // The image at index; none for an index the list does not hold.
    QIcon At(int index) const
    {
        return index >= 0 && index < Count() ? m_images[static_cast<std::size_t>(index)] : QIcon();
    }

    // Removes the images at these indices (any order, no repeats) and returns, for every old index, its
    // new one (-1 for the removed ones), so that the items left can be renumbered in one pass.
    std::vector<int> Remove(std::vector<int> indices);

private:
    std::vector<QIcon> m_images;
};
