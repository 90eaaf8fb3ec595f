// A file that breaks the layering on purpose: the extraction engine may not
// use widgets. The layer check must report it, and the build of the engine
// must refuse it.
#include <QDialog>
#include <QString>

QString engineDialogTitle()
{
    QDialog dialog;
    return dialog.windowTitle();
}
