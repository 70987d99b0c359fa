#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "app/CZephyrcaskApp.h"
#include "store/CBackupLog.h"
#include "store/ProfileFile.h"
#include "support/CFixedClock.h"
#include "support/CScopedEnv.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"

class CMainFrame;
class CZephyrcaskDoc;
class CZephyrcaskView;
class QAbstractButton;

// The whole program started on real files in a temporary home, its message boxes answered by script.
// The helpers act on the window as a person does: clicks and keys on the top-level window.
class CAppFixture : public ::testing::Test
{
protected:
    struct CSavedProfile
    {
        std::string strName;
        std::vector<CProfileItem> items;
        std::string strComment;
    };

    CSystemFolders Folders() const { return {m_home.Path("config/"), m_home.Path("data/")}; }
    std::string DataFile(const std::string& name) const { return m_home.Path("data/") + name; }

    // Leaves the data files of an earlier session in the database folder, to be read at Start: the
    // profiles in slots 0, 1, ..., created a second apart (an empty name leaves its slot free), and the log.
    void WriteEarlierSession(const std::vector<CSavedProfile>& profiles, const std::vector<CLogRecord>& log = {});

    // The person's home (HOME), where the folder trees start, is a fresh folder of the test's own.
    void SetUp() override;
    void TearDown() override;
    // Starts the program and waits until its window is shown; returns what InitInstance returned.
    bool Start();

    CZephyrcaskView& View() const;
    CMainFrame& Frame() const;
    CZephyrcaskDoc& Doc() const;

    // Clicks the tab.
    void ShowTab(int index) const;
    // The button of this name on the page shown now, and a click on it.
    QAbstractButton* Button(const char* name) const;
    void PressButton(const char* name) const;
    // New on the Profiles page, the name typed into the dialog and O&K clicked; a null name clicks
    // Cancel instead. The clock says 2026-12-12 10:00 and the second given.
    void CreateProfile(const char* name, int second = 0);
    // On the Profiles page: a click on the profile's row, then Select.
    void OpenProfile(const QString& name) const;
    // Clicks the menu's title in the menu bar, then the item in the menu that opens.
    void ChooseMenuItem(const QString& menu, const QString& item) const;

    CTempDir m_home;  // holds the configuration and the database folder
    CTempDir m_files; // the person's home, with the files they back up
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    std::unique_ptr<CZephyrcaskApp> m_app;

private:
    std::string m_strOldHome;
    std::optional<CScopedEnv> m_dataHome;
};
