#include "TApplication.h"

#include "TExceptionHandler.h"

#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (Handler) {
            Handler->ReportCurrentException();
        } else {
            const QByteArray text = TExceptionHandler::CurrentExceptionText().toLocal8Bit();
            std::fprintf(stderr, "%s\n", text.constData());
        }
        return false;
    }
}
