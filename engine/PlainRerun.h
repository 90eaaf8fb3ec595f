#pragma once

#include "engine/ExtractionStep.h"
#include "engine/OutputFolder.h"
#include "engine/StagingFolder.h"
#include "system/ChildProcess.h"
#include "system/Failure.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

// The plain re-run: a JPEG file of the tool's that cannot be kept as it is
// (see ConversionRules::keepsAsIs) is converted from what the tool writes
// for it without keeping JPEG images, which a second run of the tool over
// the same pages gives. It writes into a staging folder inside the output
// folder, so that the files it gives move in by a rename; a JPEG file for
// which it gives nothing is converted from its decoded JPEG instead.
class PlainRerun : public ExtractionStep
{
    Q_OBJECT
public:
    // Starts the tool once more as the run started it, but without keeping
    // JPEG images, writing under another image root.
    using Starter = std::function<Expected<void>(ChildProcess& tool, const QString& imageRoot)>;

    // `jpegFiles`: the names of the JPEG files that cannot be kept.
    PlainRerun(Starter starter, std::shared_ptr<const OutputFolder> outputFolder,
               QStringList jpegFiles);
    ~PlainRerun() override;

    void start() override;
    void cancel() override;

    // Once finished: each JPEG file replaced by the tool's pixels, by name,
    // with the name of the pixel file that took its place.
    const QHash<QString, QString>& replaced() const { return m_replaced; }

private:
    void ended();

    Starter m_starter;
    std::shared_ptr<const OutputFolder> m_outputFolder;
    QStringList m_jpegFiles;
    std::unique_ptr<StagingFolder> m_folder;
    std::unique_ptr<ChildProcess> m_tool;
    bool m_cancelled = false;
    QHash<QString, QString> m_replaced;
};
