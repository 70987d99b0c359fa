/*
 * Picks image n of the strip named by its number, 16 pixels square.
 */
#include "pages/StripIcons.h"

#include "qtbase/ScaledPicture.h"

QIcon StripIcon(int strip, int n)
{
    return StripPicture(QString::number(strip), n, 16);
}
