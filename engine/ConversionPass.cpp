#include "engine/ConversionPass.h"

#include "engine/ConversionRules.h"
#include "engine/Logging.h"
#include "engine/OutputTypeInfo.h"
#include "engine/PageLook.h"
#include "engine/PageLookSave.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmFile.h"
#include "imageio/RowConversion.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

// FreeImage from several threads: the library fills its table of plugins
// once, from its constructor when it is loaded, and only reads it after
// that; a load or a save keeps its state in the call (libjpeg, libpng and
// libtiff get structures of their own per call), so loads and saves of
// different files may run at once. Of the library, the workers call
// Netpbm::load (FreeImage_Allocate, or FreeImage_LoadFromHandle for the
// forms it does not read itself), FreeImage_ConvertTo24Bits and
// ConvertTo8Bits, and, through FreeImageBitmap::saveReplacing, the
// plugin table's export checks and FreeImage_SaveToHandle: nothing that
// changes the library's own state (FreeImage_Initialise, SetOutputMessage,
// SetPluginEnabled) and nothing that uses strtok (GetFIFFromFilename),
// which only the user-interface thread calls. The row-batch conversion
// keeps its zlib and libjpeg state in the call as well. Beyond the library, a save
// writes a temporary file beside its result, sets its mode to the one a new
// file gets and renames it over the result; then the tool file is deleted.
// Files whose names touch are in one group, so no two workers act on the
// same name.

namespace {
QString outputNameOf(const OutputTypeInfo& type, const FoundFile& toolFile)
{
    const QString outputName = toolFile.title + ConversionRules::outputExtension(type, toolFile);
    // Names that differ only in case are one file on Windows; keeping the
    // tool file's own spelling rewrites it in place here as well.
    if (outputName.compare(toolFile.name, Qt::CaseInsensitive) == 0)
        return toolFile.name;
    return outputName;
}

// Union-find over the files, joined where their names touch.
class Groups
{
public:
    explicit Groups(int count) : m_parent(size_t(count))
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int root(int i)
    {
        while (m_parent[size_t(i)] != i) {
            m_parent[size_t(i)] = m_parent[size_t(m_parent[size_t(i)])];
            i = m_parent[size_t(i)];
        }
        return i;
    }
    void join(int a, int b)
    {
        const int ra = root(a), rb = root(b);
        // The smaller index stays the root, so a group's root is its first
        // file in list order.
        m_parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
    }

private:
    std::vector<int> m_parent;
};

QList<QList<int>> groupsOf(const OutputTypeInfo& type, const QList<FoundFile>& files, bool oneGroup)
{
    QList<QList<int>> groups;
    if (files.isEmpty())
        return groups;
    if (oneGroup) {
        QList<int> all(files.size());
        std::iota(all.begin(), all.end(), 0);
        return {all};
    }
    // Case is ignored, as the comparison of a file's own output name does:
    // joining two files that never touch only orders them.
    Groups joined(int(files.size()));
    QHash<QString, int> firstWithName;
    for (int i = 0; i < files.size(); ++i) {
        for (const QString& name : {files[i].name, outputNameOf(type, files[i])}) {
            const QString key = name.toCaseFolded();
            const auto it = firstWithName.constFind(key);
            if (it == firstWithName.cend())
                firstWithName.insert(key, i);
            else
                joined.join(it.value(), i);
        }
    }
    QHash<int, int> groupOfRoot;
    for (int i = 0; i < files.size(); ++i) {
        const int root = joined.root(i);
        auto it = groupOfRoot.find(root);
        if (it == groupOfRoot.end()) {
            it = groupOfRoot.insert(root, int(groups.size()));
            groups.append(QList<int>());
        }
        groups[it.value()].append(i);
    }
    return groups;
}
using FileOutcome = ConversionPass::FileOutcome;

FileOutcome failed(const FoundFile& file, Failure failure)
{
    return {file.name, FileOutcome::Kind::Failed, std::move(failure)};
}

// A JPEG of the tool's, kept byte for byte under the type's name.
FileOutcome keepJpeg(const FoundFile& toolFile, const QString& outputPath, const PageLook* look)
{
    if (look) {
        const Expected<void> kept = PageLookSave::keepJpeg(toolFile, outputPath, *look);
        if (!kept)
            return failed(toolFile, kept.failure());
        FileOutcome outcome{toolFile.name, FileOutcome::Kind::Converted, {}};
        outcome.keptAsIs = true;
        return outcome;
    }
    std::error_code error;
    std::filesystem::rename(Paths::toFilesystem(toolFile.path), Paths::toFilesystem(outputPath),
                            error);
    if (error)
        return failed(toolFile,
                      Failure::ofErrno(QStringLiteral("cannot be renamed"), error.value()));
    FileOutcome outcome{toolFile.name, FileOutcome::Kind::Converted, {}};
    outcome.keptAsIs = true;
    return outcome;
}

// The whole picture loaded, copied where the type needs it, and saved.
Expected<void> convertWhole(const OutputTypeInfo& type, const ConversionChoices& choices,
                            const FoundFile& toolFile, const QString& outputPath,
                            const Cancellation& cancel)
{
    const Expected<FreeImageBitmap> loaded = ConversionRules::load(toolFile, &cancel);
    if (!loaded)
        return loaded.failure();
    if (cancel.isCancelled())
        return Failure{QStringLiteral("cancelled")};
    const ConversionRules::Save save = ConversionRules::saveFor(type, choices, toolFile, *loaded);
    if (const unsigned depth = save.copyDepth) {
        const FreeImageBitmap copy =
            depth == 8 ? loaded->convertTo8Bits() : loaded->convertTo24Bits();
        if (!copy)
            return Failure{QStringLiteral("no %1-bit copy could be made").arg(depth)};
        return copy.saveReplacing(save.format, outputPath, save.flags, &cancel);
    }
    return loaded->saveReplacing(save.format, outputPath, save.flags, &cancel);
}

// One tool file: read as FreeImage's PPM reader reads the whole Netpbm
// family, whatever the extension, saved in the type beside itself, and
// deleted once its result is in place. A file that fails the checks stays
// as it is. The full path, since the user-interface thread may change the
// current directory meanwhile.
FileOutcome convertOne(const OutputTypeInfo& type, const ConversionChoices& choices,
                       const QString& outputFolder, const FoundFile& toolFile,
                       const Cancellation& cancel)
{
    const QString outputName = outputNameOf(type, toolFile);
    const bool inPlace = outputName == toolFile.name;
    const QString outputPath = QDir(outputFolder).filePath(outputName);
    const PageLook* look = choices.looks ? choices.looks->find(toolFile) : nullptr;
    if (ConversionRules::isToolJpeg(toolFile) && choices.keepJpeg && type.format == FIF_JPEG &&
        ConversionRules::keepsAsIs(toolFile.path) && (!look || !look->masks()))
        return keepJpeg(toolFile, outputPath, look);

    // PNG and JPEG of the tool's raw Netpbm files go a batch of rows at a
    // time; the rest is loaded whole.
    // A picture that stands on its page as stored goes by rows too, with
    // its resolution there.
    std::optional<Expected<void>> saved;
    if (!ConversionRules::isToolJpeg(toolFile) && (!look || PageLookSave::goesByRows(*look))) {
        RowConversion::Target target = ConversionRules::rowTarget(type, choices, toolFile);
        if (look)
            PageLookSave::setResolution(*look, &target);
        saved = RowConversion::convert(toolFile.path, target, outputPath, &cancel);
    }
    if (!saved && look)
        saved = PageLookSave::convert(type, choices, toolFile, *look, outputPath, cancel);
    if (!saved)
        saved = convertWhole(type, choices, toolFile, outputPath, cancel);
    if (!*saved) {
        if (cancel.isCancelled())
            return {toolFile.name, FileOutcome::Kind::Cancelled, {}};
        return failed(toolFile, saved->failure());
    }
    if (!inPlace) {
        const Expected<void> removed = Paths::removeFile(toolFile.path);
        if (!removed)
            qCDebug(lcEngine) << "converted, but the tool file stays:" << removed.failure().text();
    }
    FileOutcome outcome{toolFile.name, FileOutcome::Kind::Converted, {}};
    // The mask is in the picture now.
    if (look && !look->maskPath.isEmpty()) {
        const Expected<void> removed = Paths::removeFile(look->maskPath);
        if (removed)
            outcome.mergedMask = QFileInfo(look->maskPath).fileName();
        else
            qCDebug(lcEngine) << "merged, but the mask file stays:" << removed.failure().text();
    }
    outcome.bilevelAsPng = ConversionRules::isBilevelAsPng(type, toolFile);
    return outcome;
}

// A task: one group of files, in order, until cancelled. One file's failure,
// memory running out included, ends that file only.
QList<FileOutcome> convertGroup(const OutputTypeInfo& type, const ConversionChoices& choices,
                                const QString& outputFolder, const QList<FoundFile>& files,
                                const Cancellation& cancel)
{
    QList<FileOutcome> outcomes;
    for (const FoundFile& file : files) {
        if (cancel.isCancelled())
            break;
        try {
            outcomes.append(convertOne(type, choices, outputFolder, file, cancel));
        } catch (const std::bad_alloc&) {
            outcomes.append(
                failed(file, Failure::ofErrno(QStringLiteral("out of memory"), ENOMEM)));
        } catch (const std::exception& error) {
            outcomes.append(failed(file, {QString::fromLocal8Bit(error.what())}));
        } catch (...) {
            outcomes.append(failed(file, {QStringLiteral("an exception of unknown type")}));
        }
    }
    return outcomes;
}
} // namespace

ConversionPass::ConversionPass(OutputType type, const QString& outputFolder,
                               QList<FoundFile> toolFiles, int workers)
    : m_type(type), m_outputFolder(outputFolder), m_files(std::move(toolFiles))
{
    const OutputTypeInfo* info = OutputTypes::info(type);
    if (!info || type == OutputType::Pbm)
        m_files.clear();
    const int wanted = std::clamp(workers, 1, defaultWorkers());
    if (info)
        m_groups = groupsOf(*info, m_files, wanted == 1);
    m_pool.pool().setMaxThreadCount(std::max(1, std::min(wanted, int(m_groups.size()))));
}

ConversionPass::~ConversionPass()
{
    cancel();
}

int ConversionPass::defaultWorkers()
{
    return std::max(1, QThread::idealThreadCount());
}

std::unique_ptr<ConversionPass> ConversionPass::open(OutputType type, const QString& outputFolder,
                                                     int workers)
{
    auto pass = std::make_unique<ConversionPass>(type, outputFolder, QList<FoundFile>(), workers);
    pass->m_open = true;
    pass->m_pool.pool().setMaxThreadCount(std::clamp(workers, 1, defaultWorkers()));
    return pass;
}

void ConversionPass::add(const QList<FoundFile>& files)
{
    const OutputTypeInfo* info = OutputTypes::info(m_type);
    if (!m_open || !info || m_type == OutputType::Pbm)
        return;
    for (const FoundFile& file : files) {
        m_files.append(file);
        ++m_groupsLeft;
        startGroup({file});
    }
}

void ConversionPass::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_groupsLeft == 0)
        QMetaObject::invokeMethod(this, &ConversionPass::finish, Qt::QueuedConnection);
}

void ConversionPass::start()
{
    if (m_groups.isEmpty()) {
        QMetaObject::invokeMethod(this, &ConversionPass::finish, Qt::QueuedConnection);
        return;
    }
    m_groupsLeft = int(m_groups.size());
    for (const QList<int>& group : std::as_const(m_groups)) {
        QList<FoundFile> files;
        for (const int index : group)
            files.append(m_files[index]);
        startGroup(files);
    }
}

void ConversionPass::startGroup(const QList<FoundFile>& files)
{
    const OutputTypeInfo type = *OutputTypes::info(m_type);
    m_tasks.append(BackgroundTask::run(
        m_pool, this,
        [type, choices = m_choices, folder = m_outputFolder, files](const Cancellation& cancel) {
            return convertGroup(type, choices, folder, files, cancel);
        },
        [this](const QList<FileOutcome>& outcomes) { take(outcomes); }));
}

void ConversionPass::cancel()
{
    for (BackgroundTask& task : m_tasks)
        task.cancel();
}

void ConversionPass::waitForFinished()
{
    for (BackgroundTask& task : m_tasks)
        task.deliverNow();
}

void ConversionPass::take(const QList<FileOutcome>& outcomes)
{
    for (const FileOutcome& outcome : outcomes) {
        if (outcome.kind == FileOutcome::Kind::Failed)
            qCDebug(lcEngine) << "not converted:" << outcome.name << "-" << outcome.failure.text();
        m_outcomes.append(outcome);
    }
    emit progressed(handled());
    if (--m_groupsLeft == 0 && !m_open)
        finish();
}
