#pragma once

class CZephyrcaskDoc;
class QAction;
class QMenu;

// Makes action, a check item of menu, show and change the database folder's keep-versions setting: read
// each time the menu opens (the command-line tool may have changed it), written when it is chosen.
void ConnectKeepVersionsSetting(QAction* action, QMenu* menu, CZephyrcaskDoc& doc);
