/*
 * Runs the tool with -list, gathers its output while watching for a cancel, and parses the text
 * into rows. Parsing is lenient: a line without a readable page and number is dropped, while other
 * unreadable figures become 0. read() blocks its thread until the tool has ended.
 */
#include "engine/ImageList.h"

#include <QProcess>

namespace {
ImageList::Row::Kind kindOf(const QByteArray& word)
{
    using Kind = ImageList::Row::Kind;
    if (word == "image")
        return Kind::Image;
    if (word == "stencil")
        return Kind::Stencil;
    if (word == "smask")
        return Kind::SoftMask;
    if (word == "mask")
        return Kind::Mask;
    return Kind::Other;
}

bool toInt(const QByteArray& word, int* value)
{
    bool ok = false;
    *value = word.toInt(&ok);
    return ok;
}
} // namespace

QList<ImageList::Row> ImageList::parse(const QByteArray& listing)
{
    QList<Row> rows;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // page num type width height color comp bpc enc interp object ID
        // x-ppi y-ppi size ratio; an inline image's object is one word,
        // "[inline]".
        if (words.size() < 15)
            continue;
        Row row;
        // A heading with enough words to get this far stops here, as its first words are no
        // numbers.
        if (!toInt(words[0], &row.page) || !toInt(words[1], &row.number))
            continue;
        row.kind = kindOf(words[2]);
        toInt(words[3], &row.width);
        toInt(words[4], &row.height);
        toInt(words[6], &row.components);
        row.encoding = QString::fromLatin1(words[8]);
        // Words 10 and 11 are the object and its generation, so the resolution starts at word 12;
        // after the single word [inline] it starts at 11.
        int next = 10;
        if (words[next] == "[inline]") {
            ++next;
        } else {
            toInt(words[next], &row.objectNumber);
            toInt(words[next + 1], &row.generation);
            next += 2;
        }
        if (next + 1 >= words.size())
            continue;
        toInt(words[next], &row.xPpi);
        toInt(words[next + 1], &row.yPpi);
        rows.append(row);
    }
    return rows;
}

Expected<QList<ImageList::Row>> ImageList::read(const QString& toolPath, const QString& pdfPath,
                                                int first, int last, const Cancellation* cancel)
{
    QStringList arguments{QStringLiteral("-list"), QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    arguments << pdfPath;
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(toolPath, arguments);
    if (!tool.waitForStarted(-1))
        return Failure{QStringLiteral("the list could not be started: %1").arg(tool.errorString())};
    QByteArray listing;
    // Waits in slices of 100 ms, so a cancel is noticed even while the tool prints nothing.
    while (!tool.waitForFinished(100)) {
        listing += tool.readAllStandardOutput();
        if (Cancellation::isSet(cancel)) {
            tool.kill();
            // kill() only asks for the end; this waits until the process is gone.
            tool.waitForFinished(-1);
            return Failure{QStringLiteral("cancelled")};
        }
        // waitForFinished() also returns false for a process that has already ended; without this
        // check the loop would not stop.
        if (tool.state() == QProcess::NotRunning)
            break;
    }
    listing += tool.readAllStandardOutput();
    // The exit code is not looked at: a tool that ends with an error still gives the rows it
    // printed.
    if (tool.exitStatus() != QProcess::NormalExit)
        return Failure{QStringLiteral("the list crashed")};
    // A damaged PDF lists what the tool could read, as it writes it.
    return parse(listing);
}
