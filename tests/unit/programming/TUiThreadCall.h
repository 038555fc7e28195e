// Runs an action on the UI thread from a worker and returns when it has run, as a user's key
// press would be handled there while a device is being programmed.
#pragma once

#include <QObject>

#include <functional>
#include <mutex>

class TUiThreadCall : public QObject {
    Q_OBJECT

public:
    TUiThreadCall();
    // From a worker thread.
    void Run(std::function<void()> action);

signals:
    void Requested();

private:
    void RunRequested();

    std::mutex Mutex; // the action is made on the worker, run on the UI thread
    std::function<void()> Action;
};
