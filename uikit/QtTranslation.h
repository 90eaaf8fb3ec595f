#pragma once

#include <QString>

// Qt's own texts (the standard dialogs' labels and buttons, the message
// box's buttons) in the program's language rather than the user's locale.
namespace QtTranslation {
// Loads qtbase_<language>.qm from Qt's translations folder into the running
// application, once however often it is asked. False when the file is
// missing or unreadable: Qt then keeps its English texts.
bool install(const QString& language);
} // namespace QtTranslation
