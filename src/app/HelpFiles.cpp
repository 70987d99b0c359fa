/*
 * Builds the manual's path from the program's folder; for example, /usr/bin gives
 * /usr/share/zephyrcask/help/index.html.
 */
#include "app/HelpFiles.h"

#include <QCoreApplication>
#include <QDir>

QString HelpIndexPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/zephyrcask/help/index.html"));
}
