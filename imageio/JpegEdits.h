#pragma once

#include "system/Failure.h"

#include <QByteArray>

// Edits of a JPEG file's bytes that never decode its pixels, so that a
// picture saved as the PDF stored it loses nothing: turned upright through
// its DCT coefficients, labelled with how to show it, how densely to print
// it and which colours its numbers mean.
//
// The labelling edits rewrite only the marker segments before the first
// scan and copy the rest of the file byte for byte. Given bytes whose
// segments cannot be walked (no SOI, a length that runs past the end, the
// end of the file before a scan) or an edit the file cannot take, they log
// the reason on the imageio category and hand the bytes back unchanged: the
// file as it came is still the best one there is to save.
namespace JpegEdits {

// One of the eight ways a picture can be turned and mirrored, numbered as
// EXIF's Orientation tag numbers them. Each says what to do to the stored
// picture to show it upright: Clockwise (6) means turn it 90 degrees
// clockwise.
enum class Turn
{
    None = 1,
    MirrorLeftRight = 2,
    Half = 3, // 180 degrees
    MirrorTopBottom = 4,
    Transpose = 5,  // mirrored about the top-left to bottom-right diagonal
    Clockwise = 6,  // 90 degrees clockwise
    Transverse = 7, // mirrored about the top-right to bottom-left diagonal
    CounterClockwise = 8,
};

// Whether turned() can turn the file that way without leaving a strip of
// partial blocks: the file is one libjpeg-turbo transforms (8-bit samples,
// DCT coded, grey or a chroma sampling TurboJPEG has a name for), and
// every side the turn moves is a multiple of its MCU. Read from the frame
// header alone; turned() can still fail on damaged coded data or for
// memory.
bool canTurnPerfectly(const QByteArray& jpeg, Turn turn);

// The file turned losslessly by libjpeg-turbo, its coefficients moved and
// never requantized, its other marker segments (EXIF, ICC, comments)
// copied as they were. An EXIF Orientation tag is copied unchanged too:
// once the pixels are upright, label the result with withOrientation(None).
// The JFIF densities are copied without swapping them for a quarter turn.
// Fails with libjpeg-turbo's reason when the turn is not perfect, when the
// file is sampled in a way TurboJPEG has no name for, when it is damaged
// anywhere (a warning stops it: a half-turned picture is worse than none),
// or when its coefficients would not fit in memory.
Expected<QByteArray> turned(const QByteArray& jpeg, Turn turn);

// The file labelled with the turn that shows it upright, in the EXIF
// Orientation tag of IFD0. An EXIF segment the file already has keeps the
// rest of its tags: its Orientation is overwritten where it is, or, when
// it has none, a copy of IFD0 with the tag added is appended to it (the
// old one left unreferenced, so that no offset moves). An EXIF segment
// that cannot be read, or that the copy would grow past a segment's 65535
// bytes, is replaced by one holding Orientation alone, which goes after
// the JFIF APP0 segments that begin the file, or right after SOI.
QByteArray withOrientation(const QByteArray& jpeg, Turn turn);

// The file with JFIF densities of xDpi by yDpi dots per inch, rounded. A
// file without a JFIF APP0 gets one right after SOI, its other segments
// (EXIF, Adobe) kept, unless JFIF would change how readers take its
// colours: a JFIF file is grey or YCbCr, so an RGB, CMYK or YCCK file is
// handed back unchanged. So is one asked for a density that rounds outside
// 1 to 65535.
QByteArray withDensity(const QByteArray& jpeg, double xDpi, double yDpi);

// The file with the ICC profile in place of any it had, in APP2
// "ICC_PROFILE" segments of at most 65519 bytes of profile each, numbered
// from 1, placed after the APP0 and APP1 segments that begin the file. An
// empty profile removes the file's; one of more than 255 segments cannot
// be stored and leaves the file unchanged.
QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& profile);

} // namespace JpegEdits
