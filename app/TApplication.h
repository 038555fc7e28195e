// The application object. An exception that leaves an event handler ends at notify: it is
// reported through the exception handler and the event loop carries on.
#pragma once

#include <QApplication>

class TExceptionHandler;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    // The handler must outlive its use; without one the exception's text goes to stderr.
    void SetExceptionHandler(TExceptionHandler *handler) { Handler = handler; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    TExceptionHandler *Handler = nullptr;
};
