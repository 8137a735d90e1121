// Qt's own texts (the file dialogs, the standard buttons of message boxes) in Japanese, read
// from the system's Qt translations, so that they match the program's texts.
#pragma once

class QCoreApplication;
class QTranslator;

// Installs the Japanese translation of Qt's texts; the translator belongs to `app`. Returns it,
// or null when the translations are not installed (Qt's texts then stay English).
QTranslator* InstallQtJapanese(QCoreApplication& app);
