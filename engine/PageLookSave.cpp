/*
 * Saves a tool file as its page shows it, in one of two ways. The convert function decodes the
 * picture, has PageLookPicture apply the look and writes the output type, while keepJpeg edits the
 * JPEG's bytes without going through a bitmap. For looks that need neither, goesByRows sends the
 * caller to the plain row conversion, with setResolution filling in its target.
 */
#include "engine/PageLookSave.h"

#include "engine/PageLookPicture.h"
#include "imageio/JpegEdits.h"
#include "imageio/ReplacingFile.h"
#include "imageio/TurnedRows.h"
#include "system/Paths.h"

#include <QFile>
#include <cerrno>

bool PageLookSave::goesByRows(const PageLook& look)
{
    // The row writers put in no colour profile.
    return look.orientation == 1 && !look.masks() && look.iccProfile.isEmpty();
}

void PageLookSave::setResolution(const PageLook& look, RowConversion::Target* target)
{
    // These follow the saved picture's axes, so for a quarter turn the target must be one that
    // receives turned rows. An unknown resolution goes in as 0.
    target->dotsPerMeterX = look.dotsPerMeterX();
    target->dotsPerMeterY = look.dotsPerMeterY();
}

namespace {
// Saved as any picture of the type is, its copy where the type needs one
// keeping its resolution and profile.
Expected<void> saveShown(const OutputTypeInfo& type, const ConversionChoices& choices,
                         const FoundFile& toolFile, const FreeImageBitmap& shownBitmap,
                         const QString& outputPath, const Cancellation& cancel)
{
    const FreeImageBitmap* shown = &shownBitmap;
    const ConversionRules::Save save = ConversionRules::saveFor(type, choices, toolFile, *shown);
    // A depth of 0 means that the picture is saved as it is; 8 gives a grey or palette copy, and
    // any other depth 24 bits.
    if (const unsigned depth = save.copyDepth) {
        FreeImageBitmap copy = depth == 8 ? shown->convertTo8Bits() : shown->convertTo24Bits();
        if (!copy)
            return Failure{QStringLiteral("no %1-bit copy could be made").arg(depth)};
        // A copy keeps neither the resolution nor the profile.
        FreeImage_SetDotsPerMeterX(copy.get(), FreeImage_GetDotsPerMeterX(shown->get()));
        FreeImage_SetDotsPerMeterY(copy.get(), FreeImage_GetDotsPerMeterY(shown->get()));
        // The profile is tested again against the copy: an RGB one that suited 24 bits is dropped
        // when the copy has 8.
        FIICCPROFILE* profile = FreeImage_GetICCProfile(shown->get());
        if (profile && profile->size &&
            PageLookPicture::profileFits(static_cast<const char*>(profile->data),
                                         size_t(profile->size), copy.get()))
            FreeImage_CreateICCProfile(copy.get(), profile->data, profile->size);
        return copy.saveReplacing(save.format, outputPath, save.flags, &cancel);
    }
    return shown->saveReplacing(save.format, outputPath, save.flags, &cancel);
}
} // namespace

Expected<void> PageLookSave::convert(const OutputTypeInfo& type, const ConversionChoices& choices,
                                     const FoundFile& toolFile, const PageLook& look,
                                     const QString& outputPath, const Cancellation& cancel)
{
    Expected<FreeImageBitmap> loaded = ConversionRules::load(toolFile, &cancel);
    if (!loaded)
        return loaded.failure();
    // Applying the look takes no cancellation, so this is the last chance to stop before its pass
    // over the pixels.
    if (cancel.isCancelled())
        return Failure{QStringLiteral("cancelled")};
    const FREE_IMAGE_FORMAT format =
        ConversionRules::isBilevelAsPng(type, toolFile) ? FIF_PNG : type.format;
    // Goes by the format really written, which for a bilevel picture can be PNG where the type's
    // own is another. Without transparency the look is composited over white.
    const bool keepsTransparency = format == FIF_PNG || format == FIF_TIFF;
    // A quarter turn is written a row at a time from the columns of the
    // picture, where the type's row writer takes it, rather than from a
    // turned copy beside it.
    if (look.turnsSides()) {
        // Masked and labelled, but still on its stored axes, since the row writer does the
        // turning. This empties `loaded`, which is filled again only if the fallback below is
        // reached.
        Expected<FreeImageBitmap> unturned =
            PageLookPicture::apply(std::move(*loaded), look, keepsTransparency, false);
        if (!unturned)
            return unturned.failure();
        RowConversion::Target target = ConversionRules::rowTarget(type, choices, toolFile);
        setResolution(look, &target);
        // No value means that the row writer does not take this target, and the turned copy is
        // made instead. A value is final, be it success or failure, so a failed write is not tried
        // a second way.
        if (std::optional<Expected<void>> saved =
                TurnedRows::save(*unturned, look.orientation, target, outputPath, &cancel))
            return *saved;
        loaded = PageLookPicture::turned(std::move(*unturned), look.orientation);
        if (!loaded)
            return loaded.failure();
        // The label set by apply went on the unturned bitmap, and a quarter turn makes a new one,
        // so it is put on again.
        if (const Expected<void> labelled = PageLookPicture::label(loaded->get(), look); !labelled)
            return labelled;
        return saveShown(type, choices, toolFile, *loaded, outputPath, cancel);
    }
    // Orientations 1 to 4 keep the sides, and their mirroring is done in place, so no second
    // bitmap is needed for the turn.
    const Expected<FreeImageBitmap> shown =
        PageLookPicture::apply(std::move(*loaded), look, keepsTransparency);
    if (!shown)
        return shown.failure();
    return saveShown(type, choices, toolFile, *shown, outputPath, cancel);
}

Expected<void> PageLookSave::keepJpeg(const FoundFile& toolFile, const QString& outputPath,
                                      const PageLook& look)
{
    QFile file(toolFile.path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure::ofErrno(QStringLiteral("cannot be read"), errno);
    QByteArray jpeg = file.readAll();
    file.close();
    // The cast relies on the values of Turn being the EXIF numbers that the look uses.
    const auto turn = JpegEdits::Turn(look.orientation);
    // Tells which axes the density below goes by: for orientation 6 at 300 by 150 ppi, a turned
    // file gets 150 by 300, and a labelled one keeps 300 by 150.
    bool turned = false;
    if (look.orientation != 1) {
        if (JpegEdits::canTurnPerfectly(jpeg, turn)) {
            Expected<QByteArray> done = JpegEdits::turned(jpeg, turn);
            // A turn that was judged possible and then fails ends the save; it does not fall back
            // to the label.
            if (!done)
                return done.failure();
            jpeg = std::move(*done);
            turned = true;
        } else {
            jpeg = JpegEdits::withOrientation(jpeg, turn);
        }
    }
    // A file labelled with its turn keeps its stored axes, which the
    // density goes by.
    if (look.xPpi > 0 && look.yPpi > 0)
        jpeg = turned ? JpegEdits::withDensity(jpeg, look.savedXPpi(), look.savedYPpi())
                      : JpegEdits::withDensity(jpeg, look.xPpi, look.yPpi);
    if (!look.iccProfile.isEmpty())
        jpeg = JpegEdits::withIccProfile(jpeg, look.iccProfile);
    ReplacingFile saved(outputPath);
    if (const Expected<void> opened = saved.open(); !opened)
        return opened;
    if (!saved.write(jpeg.constData(), jpeg.size()))
        return saved.failure();
    if (const Expected<void> committed = saved.commit(); !committed)
        return committed;
    // Comes after the commit, so that a failure in any step before it leaves the tool file in
    // place. If the removal itself fails, that is returned although the output is already written.
    return Paths::removeFile(toolFile.path);
}
