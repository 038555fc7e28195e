/*
 * Walks the system's UI languages in order, installs the bundled program translation for the first
 * one that has it, adds Qt's qtbase texts where the system has them, and answers that language's
 * code.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

QString InstallTranslations() {
    // Installed for the program's life.
    static QTranslator program;
    static QTranslator toolkit;
    for (const QString &language : QLocale::system().uiLanguages()) {
        const QLocale locale(language);
        // English or the C locale ends the search at once with an empty answer, so later languages
        // in the list are never tried.
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            return {};
        // A language without a bundled program translation is skipped, and its qtbase texts are
        // not installed either.
        if (!program.load(QLatin1String(":/i18n/velmora_") +
                          QLocale::languageToCode(locale.language())))
            continue;
        QCoreApplication::installTranslator(&program);
        if (toolkit.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&toolkit);
        return QLocale::languageToCode(locale.language());
    }
    return {};
}
