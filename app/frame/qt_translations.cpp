// Loading Qt's Japanese translation from the folder Qt keeps its translations in.
#include "app/frame/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* InstallQtJapanese(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&app);
  // "qt_ja" gathers the catalogues of every Qt module; "qtbase_ja" is the one that matters.
  if (!translator->load(QStringLiteral("qt_ja"), folder) &&
      !translator->load(QStringLiteral("qtbase_ja"), folder)) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}
