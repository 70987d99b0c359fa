#pragma once

#include <memory>

class CInstanceLock;
class CZephyrcaskDoc;
class CZephyrcaskView;
class QWidget;

// "Set Zephyrcask database folder": explains, lets the user pick a folder, confirms, and makes it the
// database folder. The current data (catalogue, log and every profile definition file) is written into
// the new folder at once, so that nothing is left behind; the old folder's files stay as they were. The
// instance lock moves to the new folder.
void OnSetDatabaseFolder(CZephyrcaskDoc& doc, CZephyrcaskView& view, std::unique_ptr<CInstanceLock>& lock,
                         QWidget* owner);
