/*
 * Builds the whole list of commands afresh on each call, one default-constructed instance of each
 * command class. The order in which the template arguments name them is the order of the vector,
 * and so the order --help shows.
 */
#include "cli/CommandTable.h"

#include "cli/ExclusionCommands.h"
#include "cli/HostKeyCommand.h"
#include "cli/ListCommands.h"
#include "cli/ProfileCommands.h"
#include "cli/RunCommands.h"
#include "cli/ScheduleCommands.h"
#include "cli/SettingsCommand.h"
#include "cli/VerifyCommand.h"
#include "cli/VersionsCommand.h"

namespace {

template <class... TCommands> std::vector<std::unique_ptr<CCommand>> MakeCommands()
{
    std::vector<std::unique_ptr<CCommand>> commands;
    (commands.push_back(std::make_unique<TCommands>()), ...);
    return commands;
}

} // namespace

std::vector<std::unique_ptr<CCommand>> CommandTable()
{
    return MakeCommands<CFolderCommand, CProfilesCommand, CItemsCommand, CLogCommand, CBackupCommand, CRestoreCommand,
                        CSettingsCommand, CVerifyCommand, CVersionsCommand, CExcludeCommand, CIncludeCommand, CExclusionsCommand, CNewProfileCommand, CAddItemCommand, CRemoveItemCommand,
                        CCommentCommand, CRenameCommand, CDeleteProfileCommand, CScheduleCommand, CUnscheduleCommand,
                        CSchedulesCommand, CAcceptHostKeyCommand>();
}
