#include "pages/StripIcons.h"

#include <QPixmap>

QIcon StripIcon(int strip, int n)
{
    const QPixmap pictures(QStringLiteral(":/pictures/%1.png").arg(strip));
    return QIcon(pictures.copy(16 * n, 0, 16, 16));
}
