#include "BenchView.h"

#include <QCoreApplication>

namespace bench {

ShownView::ShownView(const QString& folder, int index)
{
    document.m_strImageFolder = folder;
    document.m_nImageIndex = index;
    view = std::make_unique<COrvaneView>(&document);
    view->resize(kViewSize);
    view->show();
    counter.watch(view->viewport());
    view->OnInitialUpdate();
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

} // namespace bench
