/*
 * Converts names between QString and raw bytes so that they survive the round trip even where they
 * are not UTF-8, and also removes files and locates helper tools. fromNative walks the bytes with
 * sequenceLength and turns each byte outside a well-formed sequence into a lone low surrogate;
 * toNative turns those back and encodes the rest as UTF-8. toFilesystem and removeFile go through
 * toNative and so keep such bytes.
 */
#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

std::filesystem::path Paths::toFilesystem(const QString& path)
{
    const QByteArray bytes = toNative(path);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
}

namespace {
// Added to the byte itself, so 0xFF becomes U+DCFF. Bytes below 0x80 are well-formed alone and are
// not escaped.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at `at`, or 0.
int sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed ranges shut out overlong forms (E0 80 80), surrogates and values past
        // U+10FFFF (F4 90 80 80). ED B2 80, which would spell U+DC80, is thus escaped byte by byte
        // and not mistaken for an escape.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would run past the end of a name cut off inside a
    // sequence.
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}
} // namespace

QString Paths::fromNative(const QByteArray& name)
{
    QString text;
    text.reserve(name.size());
    qsizetype at = 0;
    while (at < name.size()) {
        const int length = sequenceLength(name, at);
        if (length == 0) {
            // Takes one byte only, so what follows a stray lead byte is still read: C3 41 gives
            // U+DCC3, then "A".
            text.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(name[at]))));
            ++at;
        } else {
            text.append(QString::fromUtf8(name.constData() + at, length));
            at += length;
        }
    }
    return text;
}

QByteArray Paths::toNative(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes.append(QStringView(path).mid(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate after a high one is half of a real character: U+10080 is D800 DC80, and
        // its second half must not become the byte 0x80.
        const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF &&
                             !(i > 0 && path[i - 1].isHighSurrogate());
        if (!escaped)
            continue;
        // The text before the escape goes out first to keep the order, and as a whole run, so that
        // surrogate pairs are encoded together.
        flush(i);
        bytes.append(char(unit - kEscapeBase));
        runStart = i + 1;
    }
    flush(path.size());
    return bytes;
}

Expected<void> Paths::removeFile(const QString& path)
{
    if (::unlink(toNative(path).constData()) == 0)
        return {};
    return Failure::ofErrno(QStringLiteral("cannot remove %1").arg(path), errno);
}

QString Paths::programDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString Paths::toolPath(const QString& directory, const QString& toolName)
{
    return QDir(directory).absoluteFilePath(toolName);
}

// A copy beside the program wins, as it always has; an installed program
// has none beside it and takes the system's tool from PATH.
QString Paths::findTool(const QString& directory, const QString& toolName)
{
    const QString beside = QStandardPaths::findExecutable(toolName, {directory});
    if (!beside.isEmpty())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(toolName);
    if (!onPath.isEmpty())
        return onPath;
    return toolPath(directory, toolName);
}
