// Device-change notification: tells the window each time a device is attached or removed. The
// events come from a source with a readable descriptor, watched from the UI thread; the desktop
// source is the udev monitor for the usb and pci subsystems.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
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

// Plugging in one device makes a burst of events (the device, its interfaces, its driver), and
// each refresh of a long list takes a while; one refresh per event kept the program busy for
// minutes. Events less than the burst interval apart are therefore told as one change, once
// the burst is over, and a steady stream of them at least every four intervals.
class TDeviceChangeMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultBurstInterval{250};

    explicit TDeviceChangeMonitor(std::unique_ptr<TDeviceEventSource> source,
                                  QObject *parent = nullptr,
                                  std::chrono::milliseconds burstInterval = DefaultBurstInterval);

signals:
    // Once for every burst of events.
    void DeviceChanged();

private:
    void SourceReadable();
    void BurstOver();

    std::unique_ptr<TDeviceEventSource> Source;
    QSocketNotifier Notifier;
    const std::chrono::milliseconds BurstInterval;
    // Runs from the last event of a burst; its end tells the change.
    QTimer Quiet;
    // Since the first event not yet told.
    QElapsedTimer Pending;
};
