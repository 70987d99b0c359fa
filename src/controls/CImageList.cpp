/*
 * Keeps icons in a list addressed by position; Add returns the index of the icon just added.
 */
#include "controls/CImageList.h"

#include <algorithm>

int CImageList::Add(const QIcon& icon)
{
    m_images.push_back(icon);
    return Count() - 1;
}

// Out-of-range and repeated indices change nothing more. The result maps each old index to its new
// one, with -1 for a removed icon: removing 1 from four icons gives 0, -1, 1, 2.
std::vector<int> CImageList::Remove(std::vector<int> indices)
{
    std::vector<bool> removed(m_images.size(), false);
    for (const int index : indices) {
        if (index >= 0 && index < Count())
            removed[static_cast<std::size_t>(index)] = true;
    }
    std::vector<int> renumbered(m_images.size(), -1);
    std::vector<QIcon> kept;
    kept.reserve(m_images.size());
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        if (removed[index])
            continue;
        renumbered[index] = static_cast<int>(kept.size());
        kept.push_back(std::move(m_images[index]));
    }
    m_images = std::move(kept);
    return renumbered;
}
