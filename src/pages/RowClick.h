#pragma once

#include <functional>

class QAbstractItemView;

// The row of a list that its page acts on (Select, Delete, ...) is the row the list highlights, and no
// other: the row a person clicked, or moved to with the keys (arrows, Home, End, typing a name; Space
// keeps it). onClick hears every change of that row: a click or a key, a row inserted or removed before
// it (its number moves), the row the list highlights in place of a removed one, and -1 when there is none
// any more (the list was refilled, or the page forgot it). A click below the rows changes nothing. Until a
// row is chosen none is current either, so no keyboard frame marks a row that is no choice.
void OnRowClick(QAbstractItemView* view, std::function<void(int row)> onClick);

// The page forgets the row: nothing is highlighted or current any more, and onClick hears -1.
void ForgetRowClick(QAbstractItemView* view);

// The page moves its row to another one (a row it just added, say), which is highlighted from now on.
void MoveRowClick(QAbstractItemView* view, int row);
