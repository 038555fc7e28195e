// The program's texts in the user's language: German (de) where the locale asks for it, else the
// English of the sources. The language is the first the user's locale names (LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG, as the system tells Qt) that is English or has a translation.
// The toolkit's own texts (the standard buttons and menus) follow where the system has them.
#pragma once

class QString;

// Installs the translations for the application that exists. Answers the language chosen ("de"),
// or an empty text for English.
QString InstallTranslations();
