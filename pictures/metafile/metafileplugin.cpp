/*
 * Offers QImageReader a reader for "wmf" and "emf", or for an unnamed format whose first bytes
 * look like a metafile; create binds a new handler to the device and format.
 */
#include "pictures/metafile/metafileplugin.h"

#include "pictures/metafile/metafilehandler.h"

QImageIOPlugin::Capabilities MetafilePlugin::capabilities(QIODevice *device,
                                                          const QByteArray &format) const
{
    const QByteArray lower = format.toLower();
    // A named metafile format is accepted in any letter case, without looking at the device.
    if (lower == "wmf" || lower == "emf")
        return CanRead;
    // Any other named format, or a missing or closed device, is declined.
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    return MetafileHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler *MetafilePlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new MetafileHandler; // QImageReader owns the handler
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
