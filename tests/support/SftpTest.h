#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "platform/SftpCalls.h"
#include "platform/SftpSessions.h"
#include "support/CTestSshServer.h"

// A test with an sshd of its own and the calls of a connection to it, made as the program makes one;
// skipped where no sshd can be started.
class CSftpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Problem().empty())
            GTEST_SKIP() << m_server.Problem();
        m_connection = m_server.Connect();
        ASSERT_EQ(m_connection->Error(), 0) << m_connection->Problem();
        m_calls = std::make_unique<CSftpCalls>(*m_connection);
    }

    CTestSshServer m_server;
    std::unique_ptr<CSftpSessions> m_connection;
    std::unique_ptr<CSftpCalls> m_calls; // the other machine's side
};
