#include "uikit/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool QtTranslation::install(const QString& language)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    const QString catalog = QStringLiteral("qtbase_") + language;
    // The application owns what it installed; a second start-up in the same
    // process finds it there.
    if (application->findChild<QTranslator*>(catalog, Qt::FindDirectChildrenOnly))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalog, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setObjectName(catalog);
    translator->setParent(application);
    return QCoreApplication::installTranslator(translator.release());
}
