#pragma once

#include "engine/OutputType.h"
#include "engine/OutputTypeInfo.h"
#include "support/NetpbmFixture.h"

#include <FreeImage.h>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace fixtures {

// What the tests of the conversion pass share: tool files written as the
// extraction tool writes them, and ways to look at a folder before and after.
class ConversionFixture
{
public:
    using Kind = NetpbmFixture::Kind;
    // Name -> content of every entry of a folder, hidden ones included; a
    // folder shows as "<folder>".
    using Snapshot = QMap<QString, QByteArray>;
    // Title of a tool file -> its pixels.
    using Expected = QMap<QString, NetpbmFixture::Rgb16>;

    static constexpr int kWidth = 37; // not a multiple of 8, so P4 rows carry padding
    static constexpr int kHeight = 23;

    // For initTestCase() and cleanup(): the pass takes its folder and never
    // changes the process's current directory; cleanup() fails the test
    // that did (and puts it back, so that no later test runs elsewhere).
    void setUpCase();
    void expectSameDirectory() const;

    static Snapshot snapshot(const QString& folder);
    static NetpbmFixture::Rgb16 decode(const QString& path, FREE_IMAGE_FORMAT format);
    // Writes a tool file as the extraction tool would and gives back its
    // pixels for comparison.
    static NetpbmFixture::Rgb16 writeToolFile(const QString& path, Kind kind, uint32_t seed,
                                              bool ascii = false);
    static void convertIn(const QString& folder, OutputType type);
    static QString extensionOf(OutputType type);
    // The row a tool file's result is saved by: the type's, but PNG's for a
    // bilevel one (.pbm) under Jpg, which is never saved as JPEG.
    static const OutputTypeInfo& savedAs(OutputType type, const QString& toolFile);
    static QString extensionOf(OutputType type, const QString& toolFile);
    // The largest difference of a sample a result may show: JPEG is lossy.
    static int toleranceFor(OutputType type);
    // The folder holds exactly one result of the type for each tool file,
    // showing its pixels; the titles in `bilevel` were .pbm files.
    static void verifyResults(const QString& folder, const Expected& expected, OutputType type,
                              const QStringList& bilevel = {});

private:
    QString m_startDirectory;
};

} // namespace fixtures
