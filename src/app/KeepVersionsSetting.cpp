/*
 * Ties the keep-versions check item to the settings file. Each time the menu opens, the setting is
 * read back into the item; choosing the item loads, changes and saves the file, and the check is
 * put back when that fails.
 */
#include "app/KeepVersionsSetting.h"

#include <QAction>
#include <QMenu>

#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/Settings.h"

void ConnectKeepVersionsSetting(QAction* action, QMenu* menu, CZephyrcaskDoc& doc)
{
    QObject::connect(menu, &QMenu::aboutToShow, action, [action, &doc] {
        // Blocks the item's signals while it is brought up to date, so the setChecked below emits
        // no toggled signal.
        const QSignalBlocker quiet(action);
        action->setEnabled(doc.IsDatabaseFolderOpen());
        try {
            action->setChecked(LoadSettings(doc.m_strDatabaseFolder).bKeepVersions);
        } catch (const CDataFileError&) {
            action->setChecked(true); // what a backup does then; the error is told when it is chosen
        }
    });
    QObject::connect(action, &QAction::triggered, action, [action, &doc](bool checked) {
        try {
            // The file is loaded again at this point rather than held in memory, so the other
            // settings that someone changed meanwhile are kept.
            CSettings settings = LoadSettings(doc.m_strDatabaseFolder);
            settings.bKeepVersions = checked;
            SaveSettings(doc.m_strDatabaseFolder, settings);
        } catch (const CDataFileError& error) {
            doc.ReportDataFileError(error);
            const QSignalBlocker quiet(action);
            // The check goes back to the value the file still holds.
            action->setChecked(!checked);
        }
    });
}
