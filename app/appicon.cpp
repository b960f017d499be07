/*
 * Builds two icons: the program's own, from its 32- and 16-pixel resource images, and a fully
 * transparent one at the same two sizes.
 */
#include "app/appicon.h"

#include <QPixmap>

QIcon appIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/fotrina/icon32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/fotrina/icon16.png"), QSize(16, 16));
    return icon;
}

QIcon blankIcon()
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap blank(side, side);
        blank.fill(Qt::transparent);
        icon.addPixmap(blank);
    }
    return icon;
}
