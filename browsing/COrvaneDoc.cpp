#include "browsing/COrvaneDoc.h"

bool COrvaneDoc::OnNewDocument()
{
    if (!Document::OnNewDocument())
        return false;
    m_nImageIndex = 0;
    return true;
}

void COrvaneDoc::Serialize(QIODevice&, bool) {}
