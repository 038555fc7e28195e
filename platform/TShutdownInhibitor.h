// Holds off shutdown and sleep while a run programs devices: a device whose writing is cut
// short by a power-off may not start again. The run takes it before its first device and gives
// it back after the last restart; where the system cannot hold them off, the run goes on.
#pragma once

#include <QCoreApplication>
#include <QString>

class TShutdownInhibitor {
public:
    virtual ~TShutdownInhibitor() = default;
    // Holds off shutdown and sleep for a run that programs this many devices. false, with why
    // set, where they cannot be held off; the run goes on all the same.
    virtual bool Take(int devices, QString &why) = 0;
    // Lets shutdown and sleep go on again, if held.
    virtual void Release() = 0;
};

// Takes the inhibitor when made and releases it at Release() or at its end, whichever comes
// first, so that no exit of the run keeps shutdown held off. No inhibitor holds nothing.
class TShutdownHold {
public:
    // why is set where the inhibitor is given but cannot hold.
    TShutdownHold(TShutdownInhibitor *inhibitor, int devices, QString &why) : Inhibitor(inhibitor) {
        why.clear();
        if (Inhibitor != nullptr && !Inhibitor->Take(devices, why)) {
            Inhibitor = nullptr;
            if (why.isEmpty())
                why = QCoreApplication::translate("ShutdownInhibitor", "no reason given");
        }
    }
    ~TShutdownHold() { Release(); }
    TShutdownHold(const TShutdownHold &) = delete;
    TShutdownHold &operator=(const TShutdownHold &) = delete;

    void Release() {
        if (Inhibitor != nullptr)
            Inhibitor->Release();
        Inhibitor = nullptr;
    }

private:
    TShutdownInhibitor *Inhibitor;
};
