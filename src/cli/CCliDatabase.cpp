/*
 * Opens the data a command works on through a document whose messages go to the error stream
 * through CCliMessages. Open and LoadLog both return kExitOk, or kExitDataFileError when the
 * document has counted any data file problem, which it has already reported.
 */
#include "cli/CCliDatabase.h"

#include "cli/ExitCodes.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "store/CDataFileError.h"

// m_messageBoxes is declared before m_doc, so it is built before the document that keeps it.
CCliDatabase::CCliDatabase(std::ostream& err)
    : m_messageBoxes(err), m_doc(m_messageBoxes, m_clock, CSystemFolders::FromEnvironment())
{
}

int CCliDatabase::Open(const std::optional<std::string>& folder)
{
    if (!folder) {
        m_doc.OnNewDocument();
        return ProblemsReported();
    }
    // The folder is stored with a trailing separator before it is checked.
    m_doc.m_strDatabaseFolder = WithTrailingSeparator(*folder);
    if (const int error = TryOpenFolder(m_doc.m_strDatabaseFolder); error != 0) {
        m_doc.ReportDataFileError(CFileError::FromErrno(error, *folder));
        return kExitDataFileError;
    }
    // The catalogue is loaded only when something exists at its name; an empty folder opens
    // without a problem.
    if (GetEntryType(m_doc.GetDatabaseFileName()) != EEntryType::Missing)
        m_doc.LoadCatalogue(m_doc.GetDatabaseFileName());
    return ProblemsReported();
}

int CCliDatabase::LoadLog()
{
    try {
        m_log.LoadLog(m_doc);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
    }
    return ProblemsReported();
}

int CCliDatabase::ProblemsReported() const
{
    return m_doc.DataFileProblems() > 0 ? kExitDataFileError : kExitOk;
}
