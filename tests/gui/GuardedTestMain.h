// The main of a window test: the real application object, with an exception handler that
// counts every exception that got past the window's own handlers as a failure.
#pragma once

#include "TApplication.h"
#include "TExceptionHandler.h"
#include "TTestServices.h"

#include <QDebug>
#include <QTest>

template <class TTest> int RunGuardedTest(int argc, char **argv) {
    TApplication application(argc, argv);
    TRecordingMessageBox unexpected;
    TExceptionHandler handler(unexpected);
    application.SetExceptionHandler(&handler);
    TTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    if (!unexpected.Errors.isEmpty())
        qWarning() << "Exceptions reached the application:" << unexpected.Errors;
    return failures + static_cast<int>(unexpected.Errors.size());
}
