#pragma once

#include "engine/ImageList.h"
#include "system/FileFinder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

struct PagePlacementList;

// What a tool file needs to be saved as its page shows it: the turn that
// brings it upright, its resolution there, the mask that becomes its
// transparency, its colour profile. The tool writes the PDF's objects as
// they are stored, so a picture on a turned page, or placed mirrored,
// comes out lying on its side, and its soft mask as a second file.
struct PageLook
{
    // The turn, numbered as EXIF orientations are: 1 as stored, 2 mirrored
    // left to right, 3 turned half round, 4 mirrored top to bottom,
    // 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned
    // a quarter counter-clockwise to be upright.
    int orientation = 1;
    // Pixels per inch along the stored picture's width and height, from
    // the placement's exact size; 0 when unknown.
    double xPpi = 0;
    double yPpi = 0;
    // The tool file of its soft mask or mask, merged into it; empty for none.
    QString maskPath;
    bool softMask = false;
    // A soft mask's /Matte: the colour the picture was premultiplied with.
    std::vector<double> matte;
    // A colour-key mask: a minimum and a maximum sample per component.
    std::vector<int> colourKey;
    // A stencil's or an explicit mask's /Decode is [1 0]: its samples of 1
    // paint.
    bool inverted = false;
    // A stencil drawn in a plain device colour, 0 to 1 each.
    std::optional<std::array<double, 3>> stencilRgb;
    QByteArray iccProfile;

    // Whether it takes a mask, a colour key or a stencil's colour.
    bool masks() const { return !maskPath.isEmpty() || !colourKey.empty() || bool(stencilRgb); }
    bool turnsSides() const { return orientation >= 5; }
    // Along the saved picture's axes.
    double savedXPpi() const { return turnsSides() ? yPpi : xPpi; }
    double savedYPpi() const { return turnsSides() ? xPpi : yPpi; }
    // The same in dots per metre, as the writers take it; 0 when unknown.
    unsigned dotsPerMeterX() const { return dotsPerMeter(savedXPpi()); }
    unsigned dotsPerMeterY() const { return dotsPerMeter(savedYPpi()); }
    static unsigned dotsPerMeter(double ppi) { return ppi > 0 ? unsigned(ppi / 0.0254 + 0.5) : 0; }
};

// The looks of one run's files, by the file's number ("pdf-NNN" or
// "pdf-PPP-NNN"), as the tool's list and the pages' content give them.
class PageLooks
{
public:
    // Matches the list's rows to the images drawn on their pages, by object
    // number and order; a row whose placement is not found, or whose size
    // or resolution differs from it, keeps no look and is saved as stored.
    static PageLooks assemble(const QList<ImageList::Row>& rows,
                              const QList<PagePlacementList>& pages);

    // The numbers of the tool's file names; -1 for a name that is none.
    static int numberOf(const QString& title);

    // Ties the looks to the files the run's tool wrote (`written`; a file
    // of an earlier run may bear a number of this one): each merged mask's
    // path goes into its picture's look. The files to convert are returned:
    // all of them but the masks a picture of the list takes in.
    QList<FoundFile> bind(const QList<FoundFile>& files, const QSet<QString>& written);
    // Whether the file is a mask of a picture of the run, or a picture
    // with a mask among the run's files.
    bool isMask(const FoundFile& file) const;
    bool hasMask(const FoundFile& file) const;

    // The look of a file bound to one.
    const PageLook* find(const FoundFile& file) const;
    int size() const { return int(m_looks.size()); }

    // The turn that brings an image upright from the matrix it is drawn
    // with and the page's /Rotate; nothing when it is placed at an angle
    // other than a quarter turn, or sheared.
    static std::optional<int> orientationOf(const std::array<double, 6>& matrix, int rotate);

private:
    QHash<int, PageLook> m_looks;
    // Mask number -> the number of the picture it belongs to.
    QHash<int, int> m_maskOf;
    // The bound files' names -> their numbers.
    QHash<QString, int> m_bound;
};
