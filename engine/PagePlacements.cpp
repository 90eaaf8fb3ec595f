#include "engine/PagePlacements.h"

#include "engine/Logging.h"
#include "engine/PdfContent.h"
#include "system/Paths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>

namespace {
using namespace PdfContent;

// Renderers give up on forms nested deeper than this, cyclic or not.
constexpr int maxFormDepth = 100;
// The operators one page may take, forms' included, and the images it may
// draw, so that forms that draw each other many times over end in bounded
// time and memory: past either, the rest of the page is left unwalked.
constexpr long long operationBudget = 2'000'000;
constexpr int maxImagesPerPage = 100'000;
// Saves past this many are counted and not kept, so that a run of q holds
// no more memory than that.
constexpr size_t maxSavedStates = 65'536;

struct GraphicsState
{
    QPDFMatrix ctm;
    // The non-stroking colour space's components when it is a device
    // space, 0 when it is any other.
    int fillComponents = 1;
    std::optional<std::array<double, 3>> fillRgb = std::array<double, 3>{0, 0, 0};
};

// Walks one page: its content, the forms it draws, its annotations. Images
// that a tiling pattern paints are left out: a pattern is a fill, which a
// renderer repeats and clips as the shapes it fills need, so its images
// have no one placement on the page. So are the images of Type 3 glyphs
// and of soft masks, which only shape other drawing.
class PageWalker
{
public:
    PageWalker(QPDF& pdf, QList<ImagePlacement>& images) : m_pdf(pdf), m_images(images) {}

    void walkPage(QPDFPageObjectHelper& page, int pageNumber)
    {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        m_where = QStringLiteral("page %1").arg(pageNumber);
        // Each stream on its own, so that one that cannot be decoded leaves
        // the others; the page's content is their concatenation.
        std::string content;
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        const std::vector<QPDFObjectHandle> streams = contents.isArray()
                                                          ? contents.getArrayAsVector()
                                                          : std::vector<QPDFObjectHandle>{contents};
        for (QPDFObjectHandle stream : streams) {
            if (!stream.isStream()) {
                if (!stream.isNull())
                    qCDebug(lcEngine) << m_where << "has content that is no stream";
                continue;
            }
            try {
                const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_specialized);
                content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                content += '\n';
            } catch (const std::exception& error) {
                qCDebug(lcEngine) << m_where << "skips content stream"
                                  << stream.getObjGen().getObj() << ":" << error.what();
            }
        }
        if (!content.empty()) {
            QPDFObjectHandle joined = m_pdf.newStream(content);
            content = std::string();
            const Operations operations = parseContent(joined, m_where);
            // The document keeps every stream made in it: emptied, the page's
            // copy does not stay with it for the other pages.
            joined.replaceStreamData(std::string(), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
            run(operations, resources, GraphicsState(), 0);
        }

        for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations())
            walkAnnotation(annotation, resources);
    }

private:
    // A renderer draws the normal appearance with a default graphics state,
    // mapped so that the appearance's box, as its matrix turns it, fills
    // the annotation's rectangle. Annotations flagged NoRotate are taken as
    // any other: their appearance turns with the page.
    void walkAnnotation(QPDFAnnotationObjectHelper& annotation, QPDFObjectHandle pageResources)
    {
        if (annotation.getFlags() & (an_hidden | an_no_view))
            return;
        QPDFObjectHandle appearance = annotation.getAppearanceStream("/N");
        if (!appearance.isStream())
            return;
        QPDFObjectHandle dictionary = appearance.getDict();
        const std::optional<QPDFObjectHandle::Rectangle> box =
            rectangleOf(dictionary.getKey("/BBox"));
        const std::optional<QPDFObjectHandle::Rectangle> rect =
            rectangleOf(annotation.getObjectHandle().getKey("/Rect"));
        if (!box || !rect)
            return;
        const QPDFObjectHandle::Rectangle turned =
            matrixOf(dictionary.getKey("/Matrix")).value_or(QPDFMatrix()).transformRectangle(*box);
        const double boxWidth = turned.urx - turned.llx;
        const double boxHeight = turned.ury - turned.lly;
        if (!(boxWidth > 0) || !(boxHeight > 0))
            return;
        const double sx = (rect->urx - rect->llx) / boxWidth;
        const double sy = (rect->ury - rect->lly) / boxHeight;
        GraphicsState state;
        state.ctm =
            QPDFMatrix(sx, 0, 0, sy, rect->llx - turned.llx * sx, rect->lly - turned.lly * sy);
        drawForm(appearance, pageResources, state, 0);
    }

    void run(const Operations& operations, QPDFObjectHandle resources, GraphicsState state,
             int depth)
    {
        std::vector<GraphicsState> saved;
        size_t unsaved = 0;
        for (const Operation& operation : operations) {
            if (m_stopped)
                return;
            if (--m_budget < 0) {
                stop("takes too many operators");
                return;
            }
            const std::string& op = operation.op;
            const std::vector<QPDFObjectHandle>& operands = operation.operands;
            if (op == "q") {
                if (saved.size() < maxSavedStates)
                    saved.push_back(state);
                else
                    ++unsaved;
            } else if (op == "Q") {
                // More restores than saves: renderers ignore the extra ones.
                if (unsaved > 0) {
                    --unsaved;
                } else if (!saved.empty()) {
                    state = saved.back();
                    saved.pop_back();
                }
            } else if (op == "cm") {
                if (const std::optional<std::vector<double>> m = lastNumbers(operands, 6))
                    state.ctm.concat(
                        QPDFMatrix((*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]));
            } else if (op == "g" || op == "rg" || op == "k") {
                const int components = op == "g" ? 1 : op == "rg" ? 3 : 4;
                if (const std::optional<std::vector<double>> values =
                        lastNumbers(operands, size_t(components))) {
                    state.fillComponents = components;
                    state.fillRgb = rgbOf(*values);
                }
            } else if (op == "cs") {
                if (!operands.empty())
                    setFillSpace(state, operands.back(), resources);
            } else if (op == "sc" || op == "scn") {
                if (state.fillComponents > 0) {
                    if (const std::optional<std::vector<double>> values =
                            lastNumbers(operands, size_t(state.fillComponents)))
                        state.fillRgb = rgbOf(*values);
                }
            } else if (op == "Do") {
                if (!operands.empty())
                    drawXObject(nameOf(operands.back()), resources, state, depth);
            } else if (op == "BI") {
                drawInlineImage(operands, resources, state);
            }
        }
    }

    void setFillSpace(GraphicsState& state, QPDFObjectHandle name, QPDFObjectHandle resources)
    {
        const std::string space = nameOf(name);
        int components = deviceComponents(space);
        // A name of the resources' stands for a device space only when it is
        // one by its name; the others need a colour-managed renderer.
        if (components == 0) {
            QPDFObjectHandle named = entryOf(entryOf(resources, "/ColorSpace"), space);
            components = deviceComponents(nameOf(named));
        }
        state.fillComponents = components;
        // Each space's initial colour is black.
        if (components == 0)
            state.fillRgb.reset();
        else
            state.fillRgb = std::array<double, 3>{0, 0, 0};
    }

    void drawXObject(const std::string& name, QPDFObjectHandle resources,
                     const GraphicsState& state, int depth)
    {
        QPDFObjectHandle xobject = entryOf(entryOf(resources, "/XObject"), name);
        if (!xobject.isStream())
            return;
        const std::string subtype = nameOf(xobject.getDict().getKey("/Subtype"));
        if (subtype == "/Image")
            drawImage(xobject, state);
        else if (subtype == "/Form")
            drawForm(xobject, resources, state, depth);
    }

    // A form's content is drawn with the form's matrix, inside its own save
    // and restore, with its own resources or else its caller's.
    void drawForm(QPDFObjectHandle form, QPDFObjectHandle callerResources, GraphicsState state,
                  int depth)
    {
        const QPDFObjGen id = form.getObjGen();
        if (m_formsInProgress.count(id)) {
            qCDebug(lcEngine) << m_where << "does not draw form" << id.getObj()
                              << "again inside itself";
            return;
        }
        if (depth >= maxFormDepth) {
            qCDebug(lcEngine) << m_where << "does not draw form" << id.getObj() << "at depth"
                              << depth;
            return;
        }
        QPDFObjectHandle dictionary = form.getDict();
        if (const std::optional<QPDFMatrix> matrix = matrixOf(dictionary.getKey("/Matrix")))
            state.ctm.concat(*matrix);
        QPDFObjectHandle resources = dictionary.getKey("/Resources");
        if (!resources.isDictionary())
            resources = callerResources;

        auto cached = m_forms.find(id);
        if (cached == m_forms.end())
            cached =
                m_forms
                    .emplace(id, parseContent(
                                     form,
                                     QStringLiteral("form %1 on %2").arg(id.getObj()).arg(m_where)))
                    .first;
        m_formsInProgress.insert(id);
        run(cached->second, resources, state, depth + 1);
        m_formsInProgress.erase(id);
    }

    void drawImage(QPDFObjectHandle image, const GraphicsState& state)
    {
        QPDFObjectHandle dictionary = image.getDict();
        ImagePlacement placement = placementOf(state);
        placement.objectNumber = image.getObjGen().getObj();
        placement.generation = image.getObjGen().getGen();
        describe(placement, state, dictionary.getKey("/Width"), dictionary.getKey("/Height"),
                 dictionary.getKey("/ImageMask"), dictionary.getKey("/BitsPerComponent"),
                 dictionary.getKey("/ColorSpace"), QPDFObjectHandle::newNull());
        QPDFObjectHandle softMask = dictionary.getKey("/SMask");
        if (softMask.isStream())
            placement.matte = arrayOfNumbers(softMask.getDict().getKey("/Matte"));
        if (const std::optional<std::vector<double>> key =
                arrayOfNumbers(dictionary.getKey("/Mask"))) {
            for (const double value : *key)
                placement.colourKey.push_back(int(std::lround(std::clamp(value, -1e9, 1e9))));
        }
        placement.decodeInverted = invertsDecode(dictionary.getKey("/Decode"));
        QPDFObjectHandle mask = dictionary.getKey("/Mask");
        if (mask.isStream())
            placement.maskDecodeInverted = invertsDecode(mask.getDict().getKey("/Decode"));
        record(placement);
    }

    void drawInlineImage(const std::vector<QPDFObjectHandle>& entries, QPDFObjectHandle resources,
                         const GraphicsState& state)
    {
        std::map<std::string, QPDFObjectHandle> dictionary;
        for (size_t i = 0; i + 1 < entries.size(); i += 2)
            dictionary[inlineName(nameOf(entries[i]))] = entries[i + 1];
        const auto entry = [&dictionary](const std::string& key) {
            const auto found = dictionary.find(key);
            return found == dictionary.end() ? QPDFObjectHandle::newNull() : found->second;
        };
        ImagePlacement placement = placementOf(state);
        describe(placement, state, entry("/Width"), entry("/Height"), entry("/ImageMask"),
                 entry("/BitsPerComponent"), entry("/ColorSpace"), resources);
        placement.decodeInverted = invertsDecode(entry("/Decode"));
        record(placement);
    }

    // A one-component /Decode that runs from 1 to 0.
    static bool invertsDecode(QPDFObjectHandle decode)
    {
        const std::optional<std::vector<double>> values = arrayOfNumbers(decode);
        return values && values->size() == 2 && (*values)[0] > (*values)[1];
    }

    static ImagePlacement placementOf(const GraphicsState& state)
    {
        ImagePlacement placement;
        const QPDFMatrix& m = state.ctm;
        placement.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
        return placement;
    }

    void describe(ImagePlacement& placement, const GraphicsState& state, QPDFObjectHandle width,
                  QPDFObjectHandle height, QPDFObjectHandle imageMask,
                  QPDFObjectHandle bitsPerComponent, QPDFObjectHandle colourSpace,
                  QPDFObjectHandle inlineResources)
    {
        placement.width = intOf(width);
        placement.height = intOf(height);
        placement.stencil = isTrue(imageMask);
        placement.bitsPerComponent = intOf(bitsPerComponent);
        if (placement.stencil) {
            if (placement.bitsPerComponent == 0)
                placement.bitsPerComponent = 1;
            placement.fillRgb = state.fillRgb;
            return;
        }
        // An inline image may name a colour space of the page's or form's
        // resources.
        if (colourSpace.isName()) {
            QPDFObjectHandle named =
                entryOf(entryOf(inlineResources, "/ColorSpace"), colourSpace.getName());
            if (!named.isNull())
                colourSpace = named;
        }
        QPDFObjectHandle family = colourSpace;
        if (colourSpace.isArray() && colourSpace.getArrayNItems() > 0)
            family = colourSpace.getArrayItem(0);
        if (!family.isName())
            return;
        placement.colourSpaceName = QByteArray::fromStdString(inlineName(family.getName()));
        if (placement.colourSpaceName != "/ICCBased" || !colourSpace.isArray() ||
            colourSpace.getArrayNItems() < 2)
            return;
        QPDFObjectHandle profile = colourSpace.getArrayItem(1);
        if (!profile.isStream())
            return;
        placement.iccComponents = intOf(profile.getDict().getKey("/N"));
        try {
            const std::shared_ptr<Buffer> data = profile.getStreamData(qpdf_dl_specialized);
            placement.iccProfile = QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                                              qsizetype(data->getSize()));
        } catch (const std::exception& error) {
            qCDebug(lcEngine) << m_where
                              << "has an ICC profile that cannot be read:" << error.what();
        }
    }

    void record(const ImagePlacement& placement)
    {
        m_images.append(placement);
        if (m_images.size() >= maxImagesPerPage)
            stop("draws too many images");
    }

    void stop(const char* why)
    {
        qCDebug(lcEngine) << m_where << why << "; the rest is left";
        m_stopped = true;
    }

    QPDF& m_pdf;
    // The forms' operations, parsed once for all the times the page draws
    // them; for this page alone, so that a document's forms are not all
    // held at once.
    std::map<QPDFObjGen, Operations> m_forms;
    QList<ImagePlacement>& m_images;
    std::set<QPDFObjGen> m_formsInProgress;
    long long m_budget = operationBudget;
    bool m_stopped = false;
    QString m_where;
};

// Empty, at the corner where they would meet, when they do not overlap.
QPDFObjectHandle::Rectangle intersection(const QPDFObjectHandle::Rectangle& a,
                                         const QPDFObjectHandle::Rectangle& b)
{
    return QPDFObjectHandle::Rectangle(std::max(a.llx, b.llx), std::max(a.lly, b.lly),
                                       std::max(std::max(a.llx, b.llx), std::min(a.urx, b.urx)),
                                       std::max(std::max(a.lly, b.lly), std::min(a.ury, b.ury)));
}

void describePage(QPDFPageObjectHelper& page, PagePlacementList& list)
{
    // Renderers take /Rotate as an integer, and any that is no multiple of
    // 90 as none.
    long long rotate = 0;
    if (!page.getAttribute("/Rotate", false).getValueAsInt(rotate))
        rotate = 0;
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;
    list.rotate = rotate % 90 == 0 ? int(rotate) : 0;

    const QPDFObjectHandle::Rectangle letter(0, 0, 612, 792);
    const QPDFObjectHandle::Rectangle media =
        rectangleOf(page.getAttribute("/MediaBox", false)).value_or(letter);
    QPDFObjectHandle::Rectangle shown = media;
    if (const std::optional<QPDFObjectHandle::Rectangle> crop =
            rectangleOf(page.getAttribute("/CropBox", false)))
        shown = intersection(*crop, media);
    list.mediaBoxOrigin = QPointF(shown.llx, shown.lly);
    list.mediaBoxSize = QSizeF(shown.urx - shown.llx, shown.ury - shown.lly);
}

Failure lockedFailure(const std::optional<QString>& password, const QPDFExc& error)
{
    return Failure{(password ? QStringLiteral("the password does not open the PDF: ")
                             : QStringLiteral("the PDF needs a password: ")) +
                   QString::fromLocal8Bit(error.what())};
}
} // namespace

Expected<QList<PagePlacementList>> PagePlacements::walk(const QString& pdfPath,
                                                        const std::optional<QString>& password,
                                                        int firstPage, int lastPage)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray path = Paths::toNative(pdfPath);
        const QByteArray secret = password ? password->toUtf8() : QByteArray();
        try {
            pdf.processFile(path.constData(), password ? secret.constData() : nullptr);
        } catch (const QPDFExc& error) {
            if (error.getErrorCode() == qpdf_e_password)
                return lockedFailure(password, error);
            throw;
        }

        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        const int pageCount = int(std::min<size_t>(pages.size(), size_t(INT_MAX)));
        const int last = lastPage <= 0 || lastPage > pageCount ? pageCount : lastPage;
        QList<PagePlacementList> lists;
        for (int number = std::max(firstPage, 1); number <= last; ++number) {
            PagePlacementList list;
            list.page = number;
            QPDFPageObjectHelper& page = pages[size_t(number - 1)];
            describePage(page, list);
            PageWalker(pdf, list.images).walkPage(page, number);
            lists.append(std::move(list));
        }
        return lists;
    } catch (const std::exception& error) {
        qCDebug(lcEngine) << "the pages of" << pdfPath << "cannot be walked:" << error.what();
        return Failure{QString::fromLocal8Bit(error.what())};
    }
}
