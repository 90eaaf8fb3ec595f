#include "app/COrvaneApp.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(StringTable::load(ids::AFX_IDS_APP_TITLE));

    COrvaneApp orvane;
    if (!orvane.InitInstance())
        return 1;
    return QApplication::exec();
}
