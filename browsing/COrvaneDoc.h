#pragma once

#include "uikit/Document.h"

#include <QString>

// The browsing state: which folder's images are shown and which of them.
// Its files store nothing.
class COrvaneDoc : public Document
{
    Q_OBJECT
public:
    using Document::Document;

    bool OnNewDocument() override;
    void Serialize(QIODevice& file, bool storing) override;

    QString m_strImageFolder;
    // 1-based position in the folder's listing of "pdf-*.*"; 0 shows nothing.
    int m_nImageIndex = 0;
};
