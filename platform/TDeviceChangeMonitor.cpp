/*
 * Turns udev's USB and PCI device events into one DeviceChanged signal per burst.
 * OpenUdevDeviceEvents builds the udev monitor behind the TDeviceEventSource interface.
 * TDeviceChangeMonitor watches that source's descriptor, drains every waiting event and restarts a
 * single-shot Quiet timer. DeviceChanged is emitted only after events pause for BurstInterval.
 * Pending measures how long a burst has lasted, so an endless stream still gets its signal.
 */
#include "TDeviceChangeMonitor.h"

#include <QCoreApplication>

#include <libudev.h>

#include <cstdio>

namespace {

class TUdevDeviceEvents final : public TDeviceEventSource {
public:
    // Takes over one reference to each; the destructor releases both.
    TUdevDeviceEvents(udev *context, udev_monitor *monitor) : Context(context), Monitor(monitor) {}
    ~TUdevDeviceEvents() override {
        udev_monitor_unref(Monitor);
        udev_unref(Context);
    }
    TUdevDeviceEvents(const TUdevDeviceEvents &) = delete;
    TUdevDeviceEvents &operator=(const TUdevDeviceEvents &) = delete;

    int Descriptor() const override { return udev_monitor_get_fd(Monitor); }

    // Only that an event arrived matters. The device is released at once without being read.
    bool TakeEvent() override {
        udev_device *device = udev_monitor_receive_device(Monitor);
        if (!device)
            return false;
        udev_device_unref(device);
        return true;
    }

private:
    udev *Context;
    udev_monitor *Monitor;
};

// A line on standard error, for whoever started the program from a terminal.
void Say(const QString &line) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

} // namespace

std::unique_ptr<TDeviceEventSource> OpenUdevDeviceEvents() {
    udev *context = udev_new();
    if (!context) {
        Say(QCoreApplication::translate("DeviceChangeMonitor",
                                        "Device changes are not followed: udev is not available."));
        return nullptr;
    }
    udev_monitor *monitor = udev_monitor_new_from_netlink(context, "udev");
    // Every step must succeed, down to a valid descriptor. Otherwise both references are dropped
    // and the monitor is not used.
    if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", nullptr) >= 0 &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "pci", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor) >= 0 && udev_monitor_get_fd(monitor) >= 0)
        return std::make_unique<TUdevDeviceEvents>(context, monitor);
    Say(QCoreApplication::translate(
        "DeviceChangeMonitor",
        "Device changes are not followed: the udev monitor cannot be opened."));
    if (monitor)
        udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
}

// source must not be null, since its Descriptor is read for Notifier here.
TDeviceChangeMonitor::TDeviceChangeMonitor(std::unique_ptr<TDeviceEventSource> source,
                                           QObject *parent, std::chrono::milliseconds burstInterval)
    : QObject(parent), Source(std::move(source)),
      Notifier(Source->Descriptor(), QSocketNotifier::Read), BurstInterval(burstInterval) {
    Quiet.setSingleShot(true);
    connect(&Notifier, &QSocketNotifier::activated, this, &TDeviceChangeMonitor::SourceReadable);
    connect(&Quiet, &QTimer::timeout, this, &TDeviceChangeMonitor::BurstOver);
}

void TDeviceChangeMonitor::SourceReadable() {
    // Every waiting event is taken, since the descriptor stays readable otherwise.
    bool any = false;
    // Events are taken until TakeEvent reports none is left.
    while (Source->TakeEvent())
        any = true;
    if (!any)
        return;
    if (!Pending.isValid())
        Pending.start();
    // A stream that never pauses still gets its refresh.
    if (Pending.elapsed() < 3 * BurstInterval.count() || !Quiet.isActive())
        Quiet.start(BurstInterval);
}

void TDeviceChangeMonitor::BurstOver() {
    // Cleared so that the next event starts timing a new burst.
    Pending.invalidate();
    emit DeviceChanged();
}
