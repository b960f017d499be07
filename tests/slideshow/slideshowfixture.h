#pragma once

#include "browser/filelist.h"
#include "browser/frmmain.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTest>

// count small BMP pictures, pic01.bmp, pic02.bmp, ..., each its own colour.
inline QStringList makePictures(const QString &folder, int count = 10)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("pic%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 36) % 360, 255, 255));
        if (!image.save(QDir(folder).filePath(name), "BMP"))
            return {};
        names.append(name);
    }
    return names;
}

// Clicks entry index of the main window's file list, as the user does.
inline void clickFile(frmMain &main, int index)
{
    filSelect(main)->setListIndex(index);
    testsupport::clickFileEntry(filSelect(main), index);
    QVERIFY(pictureShown(main.mainDisplay()));
}
