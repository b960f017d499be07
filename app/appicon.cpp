#include "app/appicon.h"

QIcon appIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/fotrina/icon32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/fotrina/icon16.png"), QSize(16, 16));
    return icon;
}
