// Pictures and icons compiled into the program, read without Qt's image plugins.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace forms::detail {

/// The bytes of a resource (":/..."), empty when there is none.
QByteArray readResource(const char* path);

/// A BMP or PNG picture; others are left to Qt's plugins.
QImage readImage(const QByteArray& data);

/// Every image of an icon file, or of a picture file as one image; none when it cannot be read.
QList<QImage> readIconImages(const QByteArray& data);

}  // namespace forms::detail
