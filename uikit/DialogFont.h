#pragma once

#include <QFont>
#include <QString>

// The fonts that dialog templates name, as this desktop has them.
namespace DialogFont {
// A template's stand-in for the system's dialog font.
constexpr const char* kSystemDialogFont = "MS Shell Dlg";
// fontconfig's name of the language the program's dialogs are written in.
constexpr const char* kDialogLanguage = "zh-cn";

// The system's dialog font is the application font, which follows the
// desktop's font and its size. Any other family comes at that same size, as
// the font fontconfig chooses for it among those covering the dialogs'
// language, so that a template naming a Windows font finds its stand-in.
QFont forTemplate(const QString& family);

// Of the installed fonts that cover the language, the family of the one
// fontconfig ranks first for the requested family; empty when no font
// covers the language or fontconfig is not there.
QString familyCovering(const QString& family, const QString& language);
} // namespace DialogFont
