/*
 * Appends the accented letter by its code point, keeping this source ASCII.
 */
#include "handheld/AppTitle.h"

QString AppTitle()
{
    return QStringLiteral("Ketr%1").arg(QChar(0x00E0));
}
