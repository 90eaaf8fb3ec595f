// A file that breaks the layering on purpose: the image readers may not use
// widgets. The layer check must report it.
#include <QImage>
#include <QWidget>
