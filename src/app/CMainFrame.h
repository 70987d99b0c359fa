#pragma once

#include <QMainWindow>

class CZephyrcaskDoc;
class CZephyrcaskView;

// The one main window: fixed size, menus, status bar, and the close sequence that saves everything.
class CMainFrame final : public QMainWindow
{
public:
    explicit CMainFrame(CZephyrcaskDoc& doc);

    void SetView(CZephyrcaskView* view);
    CZephyrcaskView* GetActiveView() const { return m_pView; }

    // Saves the opened profile when it has unsaved changes, the log and the catalogue, then shows
    // "Saving..". Returns false, the window staying open, when a file cannot be written. Writes nothing
    // when the database folder could not be opened and nothing was changed.
    bool RunCloseSequence();

    QMenu* m_pFileMenu;
    QAction* m_pSetDatabaseFolderAction;
    QAction* m_pKeepVersionsAction;
    QAction* m_pEarlierVersionAction;
    QAction* m_pExclusionsAction;
    QAction* m_pExitAction;
    QAction* m_pStatusBarAction;
    QAction* m_pAboutAction;
    QAction* m_pHelpAction;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddIndicator(const QString& text);

    CZephyrcaskDoc& m_doc;
    CZephyrcaskView* m_pView = nullptr;
    bool m_bClosing = false;
};
