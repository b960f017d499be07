#include "display/iconframe.h"

#include <QImageReader>

int selectLargestIconImage(QImageReader &reader)
{
    Q_UNUSED(reader);
    return 0;
}
