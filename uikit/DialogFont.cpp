#include "uikit/DialogFont.h"

#include <QGuiApplication>

#if defined(ORVANE_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#include <memory>
#endif

QFont DialogFont::forTemplate(const QString& family)
{
    QFont font = QGuiApplication::font();
    if (family == QLatin1String(kSystemDialogFont))
        return font;
    const QString covering = familyCovering(family, QString::fromLatin1(kDialogLanguage));
    // Replaces the family alone, so the size and style of the desktop's font remain.
    if (!covering.isEmpty())
        font.setFamilies({covering});
    return font;
}

#if defined(ORVANE_HAVE_FONTCONFIG)
namespace {
// This and the next two deleters let unique_ptr release fontconfig's objects on every return path.
struct PatternRelease
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetRelease
{
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
struct LangSetRelease
{
    void operator()(FcLangSet* languages) const { FcLangSetDestroy(languages); }
};

// Points into the byte array without copying, so the array must outlive the pointer; that is why
// the callers keep theirs in named variables.
const FcChar8* fcText(const QByteArray& utf8)
{
    return reinterpret_cast<const FcChar8*>(utf8.constData());
}
} // namespace

QString DialogFont::familyCovering(const QString& family, const QString& language)
{
    const QByteArray familyName = family.toUtf8();
    const QByteArray languageName = language.toUtf8();
    std::unique_ptr<FcPattern, PatternRelease> pattern(FcPatternCreate());
    std::unique_ptr<FcLangSet, LangSetRelease> languages(FcLangSetCreate());
    if (!pattern || !languages)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, fcText(familyName));
    FcLangSetAdd(languages.get(), fcText(languageName));
    FcPatternAddLangSet(pattern.get(), FC_LANG, languages.get());
    // Applies the user's aliases and preferences, then the defaults; fontconfig expects both
    // before it sorts.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // The whole ranking, not only the best match: a font of the requested
    // family (or of a family the user's configuration puts first) may lack
    // the language, and the first one that has it is wanted.
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no new characters to those ranked before them
    // stay in the list.
    std::unique_ptr<FcFontSet, FontSetRelease> fonts(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!fonts)
        return {};
    for (int i = 0; i < fonts->nfont; ++i) {
        FcLangSet* covered = nullptr;
        FcChar8* name = nullptr;
        // Only an exact match of language and territory counts: a font listing zh-tw but not zh-cn
        // is passed over. The set and the name belong to the font's pattern and are not freed
        // here.
        if (FcPatternGetLangSet(fonts->fonts[i], FC_LANG, 0, &covered) == FcResultMatch &&
            FcLangSetHasLang(covered, fcText(languageName)) == FcLangEqual &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
            return QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    return {};
}
#else
QString DialogFont::familyCovering(const QString&, const QString&)
{
    return {};
}
#endif
