/*
 * Works out how each listed picture appears on its page and ties that to the files on disk.
 * assemble() pairs the tool's rows with the placements from the PDF and keys the looks by picture
 * number; bind() then matches those numbers to this run's files and takes merged masks off the
 * conversion list. find() gives nothing until bind() has run. A picture whose figures do not agree
 * with its placement gets no look.
 */
#include "engine/PageLook.h"

#include "engine/Logging.h"
#include "engine/PagePlacements.h"

#include <QMap>
#include <cmath>
#include <deque>

namespace {
enum Axis
{
    Right,
    Left,
    Down,
    Up,
    Slanted
};

// A direction on the page as it is shown (x to the right, y down), as
// one of the four axes.
Axis axisOf(double x, double y)
{
    // The slack is relative to the longer part, so rounding in a matrix is no slant: (1000, 0.05)
    // is still Right.
    constexpr double kSlack = 1e-4;
    if (std::abs(y) <= kSlack * std::abs(x))
        return x > 0 ? Right : Left;
    if (std::abs(x) <= kSlack * std::abs(y))
        return y > 0 ? Down : Up;
    return Slanted;
}

// A vector of user space as the page shows it: turned clockwise by the
// page's /Rotate, y pointing down.
std::pair<double, double> shown(double x, double y, int rotate)
{
    const double angle = rotate * M_PI / 180.0;
    // Rounding makes sine and cosine exact for multiples of 90, the only angles this works for.
    // With 90, (200, 0) becomes (0, 200), which points down.
    const double c = std::round(std::cos(angle)), s = std::round(std::sin(angle));
    const double rx = x * c + y * s;
    const double ry = -x * s + y * c;
    return {rx, -ry};
}

// Pixels per inch of `samples` over a length of user space in points.
double ppiOf(int samples, double x, double y)
{
    // 600 samples over 144 points, which are two inches, give 300; a length of zero gives 0
    // instead of a division by zero.
    const double length = std::hypot(x, y);
    return length > 0 ? samples * 72.0 / length : 0;
}

// The margin grows with the value: an exact 300 takes a listed 296 to 304.
bool closeTo(int listed, double exact)
{
    // The tool rounds, and its figure comes from the same matrix.
    return std::abs(listed - exact) <= 1.0 + 0.01 * exact;
}

bool isMaskRow(ImageList::Row::Kind kind)
{
    return kind == ImageList::Row::Kind::SoftMask || kind == ImageList::Row::Kind::Mask;
}
} // namespace

std::optional<int> PageLooks::orientationOf(const std::array<double, 6>& m, int rotate)
{
    // The stored picture's first row is the top of the unit square the
    // matrix maps: its columns run along (a, b), its rows down along
    // -(c, d).
    const auto [wx, wy] = shown(m[0], m[1], rotate);
    const auto [hx, hy] = shown(-m[2], -m[3], rotate);
    // A picture placed upright by (200, 0, 0, 100) gives Right and Down, orientation 1; on a page
    // with a /Rotate of 90 it gives Down and Left, orientation 6.
    const Axis across = axisOf(wx, wy);
    const Axis down = axisOf(hx, hy);
    // The values are those of the EXIF orientation tag.
    static const QMap<std::pair<int, int>, int> kOrientations{
        {{Right, Down}, 1}, {{Left, Down}, 2}, {{Left, Up}, 3}, {{Right, Up}, 4},
        {{Down, Right}, 5}, {{Down, Left}, 6}, {{Up, Left}, 7}, {{Up, Right}, 8},
    };
    // Slanted pictures, and those whose two sides fall on one line, have no entry.
    const auto it = kOrientations.constFind({across, down});
    if (it == kOrientations.cend())
        return std::nullopt;
    return it.value();
}

int PageLooks::numberOf(const QString& title)
{
    // The number follows the last dash, so pdf-012 and pdf-003-012 both give 12.
    const int dash = title.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return -1;
    bool ok = false;
    const int number = QStringView(title).mid(dash + 1).toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

PageLooks PageLooks::assemble(const QList<ImageList::Row>& rows,
                              const QList<PagePlacementList>& pages)
{
    PageLooks looks;
    // This map and the queues below point into `pages`, which must not change during the call.
    QHash<int, const PagePlacementList*> pageOf;
    for (const PagePlacementList& page : pages)
        pageOf.insert(page.page, &page);
    // The placements not yet matched, per page and object, in drawing order.
    QHash<int, QHash<int, std::deque<const ImagePlacement*>>> waiting;
    for (const PagePlacementList& page : pages) {
        for (const ImagePlacement& image : page.images)
            waiting[page.page][image.objectNumber].push_back(&image);
    }
    int lastPicture = -1;
    for (const ImageList::Row& row : rows) {
        // A mask belongs to the row right before it. lastPicture is set only by a matched picture
        // and cleared by the next row, so a second mask, or one after an unmatched picture, is not
        // tied to any.
        if (isMaskRow(row.kind)) {
            if (lastPicture >= 0 && looks.m_looks.contains(lastPicture)) {
                PageLook& look = looks.m_looks[lastPicture];
                look.softMask = row.kind == ImageList::Row::Kind::SoftMask;
                looks.m_maskOf.insert(row.number, lastPicture);
            }
            lastPicture = -1;
            continue;
        }
        lastPicture = -1;
        if (row.kind != ImageList::Row::Kind::Image && row.kind != ImageList::Row::Kind::Stencil)
            continue;
        const PagePlacementList* page = pageOf.value(row.page);
        std::deque<const ImagePlacement*>& queue = waiting[row.page][row.objectNumber];
        if (!page || queue.empty()) {
            qCDebug(lcEngine) << "saved as stored: no placement found for picture" << row.number
                              << "on page" << row.page;
            continue;
        }
        const ImagePlacement& placement = *queue.front();
        // Taken even if the check below fails, so the next row for this object meets the next
        // placement and not this one again.
        queue.pop_front();
        const std::array<double, 6>& m = placement.matrix;
        const double xPpi = ppiOf(row.width, m[0], m[1]);
        const double yPpi = ppiOf(row.height, m[2], m[3]);
        if (placement.width != row.width || placement.height != row.height ||
            !closeTo(row.xPpi, xPpi) || !closeTo(row.yPpi, yPpi)) {
            qCDebug(lcEngine) << "saved as stored: picture" << row.number << "on page" << row.page
                              << "does not match its placement";
            continue;
        }
        PageLook look;
        // A slanted picture keeps its default orientation but still gets its resolution, colours
        // and mask.
        if (const std::optional<int> orientation = orientationOf(m, page->rotate)) {
            look.orientation = *orientation;
        } else {
            qCDebug(lcEngine) << "saved unturned: picture" << row.number << "on page" << row.page
                              << "is placed at an angle";
        }
        look.xPpi = xPpi;
        look.yPpi = yPpi;
        if (placement.matte)
            look.matte = *placement.matte;
        // A colour key has a lower and an upper bound per component, so 6 numbers for RGB. They
        // are raw sample values, which equal the colours only in these plain 8-bit spaces.
        if (placement.bitsPerComponent == 8 &&
            (placement.colourSpaceName == "/DeviceGray" ||
             placement.colourSpaceName == "/DeviceRGB") &&
            int(placement.colourKey.size()) == 2 * row.components)
            look.colourKey = placement.colourKey;
        if (row.kind == ImageList::Row::Kind::Stencil) {
            look.stencilRgb = placement.fillRgb;
            look.inverted = placement.decodeInverted;
        } else {
            // For a stencil `inverted` speaks of its own samples, for a picture of its mask's.
            look.inverted = placement.maskDecodeInverted;
        }
        // A profile made for another number of components does not fit the picture's pixels.
        if (!placement.iccProfile.isEmpty() && placement.iccComponents == row.components &&
            (row.components == 1 || row.components == 3))
            look.iccProfile = placement.iccProfile;
        looks.m_looks.insert(row.number, look);
        lastPicture = row.number;
    }
    return looks;
}

QList<FoundFile> PageLooks::bind(const QList<FoundFile>& files, const QSet<QString>& written)
{
    QHash<int, const FoundFile*> byNumber;
    for (const FoundFile& file : files) {
        // Files of an earlier run can bear the same numbers, so only names this run wrote are
        // entered.
        if (!file.isFolder && written.contains(file.name))
            byNumber.insert(numberOf(file.title), &file);
    }
    QSet<QString> merged;
    for (auto it = m_maskOf.cbegin(); it != m_maskOf.cend(); ++it) {
        const FoundFile* mask = byNumber.value(it.key());
        // Both files have to be there: a mask whose picture is missing stays on the list and is
        // converted by itself.
        if (mask && byNumber.contains(it.value())) {
            m_looks[it.value()].maskPath = mask->path;
            merged.insert(mask->name);
        }
    }
    QList<FoundFile> toConvert;
    for (const FoundFile& file : files) {
        if (merged.contains(file.name))
            continue;
        toConvert << file;
        const int number = numberOf(file.title);
        // Comparing addresses leaves out a folder or an older file that shares the number.
        if (byNumber.value(number) == &file && m_looks.contains(number))
            m_bound.insert(file.name, number);
    }
    return toConvert;
}

bool PageLooks::isMask(const FoundFile& file) const
{
    // Goes by the number alone, so it is also true of a mask that bind() did not merge.
    return m_maskOf.contains(numberOf(file.title));
}

bool PageLooks::hasMask(const FoundFile& file) const
{
    // The table is keyed by the mask's number, so looking from the picture's side means walking
    // its values.
    const int number = numberOf(file.title);
    for (auto it = m_maskOf.cbegin(); it != m_maskOf.cend(); ++it) {
        if (it.value() == number)
            return true;
    }
    return false;
}

// The result points into this object's own table and must not be kept longer than it; nullptr
// means the file has no look bound to it.
const PageLook* PageLooks::find(const FoundFile& file) const
{
    const auto bound = m_bound.constFind(file.name);
    if (bound == m_bound.cend())
        return nullptr;
    const auto it = m_looks.constFind(bound.value());
    return it == m_looks.cend() ? nullptr : &it.value();
}
