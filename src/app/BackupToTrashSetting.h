#pragma once

class CZephyrcaskDoc;
class QAction;
class QMenu;

// Makes action, a check item of menu, show and change the database folder's backup-to-trash setting:
// read each time the menu opens (the command-line tool may have changed it), written when it is chosen.
void ConnectBackupToTrashSetting(QAction* action, QMenu* menu, CZephyrcaskDoc& doc);
