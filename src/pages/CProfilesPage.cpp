#include "pages/CProfilesPage.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "app/QtText.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"
#include "store/ProfileOrder.h"

CProfilesPage::CProfilesPage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                             QWidget* parent)
    : CPage(QStringLiteral("Profiles"), 258, 207, doc, messageBoxes, units, parent), m_pList(new QTreeWidget(this))
{
    m_doc.m_nOpenedProfile = -1;
    m_pList->setObjectName(QStringLiteral("profileList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({QStringLiteral("Date/Time"), QStringLiteral("Name")});
    Place(m_pList, 113, 17, 142, 116);
    const int columnWidth = (m_pList->width() - 3) / 2;
    m_pList->setColumnWidth(0, columnWidth);
    m_pList->setColumnWidth(1, columnWidth);
}

void CProfilesPage::RefillProfileList()
{
    m_pList->clear();
    for (const int slot : ProfilesInCreationOrder(m_doc)) {
        const std::string created =
            FormatDateTime(m_doc.m_nCreatedMonth[slot], m_doc.m_nCreatedDay[slot], m_doc.m_nCreatedYear[slot],
                           m_doc.m_nCreatedHour[slot], m_doc.m_nCreatedMinute[slot], m_doc.m_nCreatedSecond[slot]);
        new QTreeWidgetItem(m_pList, {ToQt(created), ToQt(m_doc.m_strProfileName[slot])});
    }
}

void CProfilesPage::SetLinks(CDefinePage* definePage, CBackupPage* backupPage)
{
    m_pDefinePage = definePage;
    m_pBackupPage = backupPage;
}
