#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "app/CZephyrcaskApp.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"

// The whole program started on real files in a temporary home, its message boxes answered by script.
class CAppFixture : public ::testing::Test
{
protected:
    CSystemFolders Folders() const { return {m_home.Path("config/"), m_home.Path("data/")}; }
    std::string DataFile(const std::string& name) const { return m_home.Path("data/") + name; }

    // Starts the program; returns what InitInstance returned.
    bool Start();
    void TearDown() override;

    CTempDir m_home;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    std::unique_ptr<CZephyrcaskApp> m_app;
};
