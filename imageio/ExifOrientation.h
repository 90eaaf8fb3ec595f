#pragma once

#include <QByteArray>
#include <optional>

// The Orientation tag of an EXIF segment's TIFF structure (what follows
// "Exif\0\0"), which viewers turn a picture by.
namespace ExifOrientation {
// The structure with IFD0's Orientation set: changed in place when the tag
// is there, otherwise in a copy of IFD0 put at the end, so that no offset
// into the structure moves; nothing when the structure cannot be read.
std::optional<QByteArray> withOrientation(QByteArray tiff, quint16 orientation);
// A structure holding IFD0 with Orientation alone.
QByteArray tiffOfOrientation(quint16 orientation);
} // namespace ExifOrientation
