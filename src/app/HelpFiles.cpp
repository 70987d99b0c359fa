#include "app/HelpFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

QString HelpIndexPath()
{
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/zephyrcask/help/index.html");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(ZC_SOURCE_DIR "/resources/help/index.html");
}
