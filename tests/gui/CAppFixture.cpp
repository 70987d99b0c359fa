#include "CAppFixture.h"

#include <QApplication>
#include <QWidget>

#include "app/CMainFrame.h"

bool CAppFixture::Start()
{
    m_app = std::make_unique<CZephyrcaskApp>(m_messages, m_clock, Folders());
    return m_app->InitInstance();
}

void CAppFixture::TearDown()
{
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    m_app.reset();
}
