// Device-change notification: tells the window each time a device is attached or removed. The
// events come from a source with a readable descriptor, watched from the UI thread; the desktop
// source is the udev monitor for the usb and pci subsystems.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TDeviceEventSource {
public:
    virtual ~TDeviceEventSource() = default;
    // Readable while events are waiting.
    virtual int Descriptor() const = 0;
    // Takes one waiting event; answers false when there was none.
    virtual bool TakeEvent() = 0;
};

// Answers null, and writes one line to stderr, when udev cannot be watched.
std::unique_ptr<TDeviceEventSource> OpenUdevDeviceEvents();

class TDeviceChangeMonitor : public QObject {
    Q_OBJECT
public:
    explicit TDeviceChangeMonitor(std::unique_ptr<TDeviceEventSource> source,
                                  QObject *parent = nullptr);

signals:
    // Once for every event.
    void DeviceChanged();

private:
    void SourceReadable();

    std::unique_ptr<TDeviceEventSource> Source;
    QSocketNotifier Notifier;
};
