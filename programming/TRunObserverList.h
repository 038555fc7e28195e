// Several observers of one programming run, told each step in the order given. The run's
// success is asked of every one (ListRefreshed): it verifies only when all answer true.
//   TRunObserverList observers{&reporter, &progress};
#pragma once

#include "TRunObserver.h"

#include <initializer_list>
#include <vector>

class TRunObserverList : public TRunObserver {
public:
    // The list keeps only the pointers, in the order given, and every step dereferences each one,
    // so none may be null and each must outlive the list.
    TRunObserverList(std::initializer_list<TRunObserver *> observers) : Observers(observers) {}

    // Each step is handed to every observer in turn, in the list's order, with the same arguments;
    // an empty list does nothing.
    void RunStarted() override {
        for (TRunObserver *o : Observers)
            o->RunStarted();
    }
    void DeviceStarted(int row) override {
        for (TRunObserver *o : Observers)
            o->DeviceStarted(row);
    }
    void SetSelected(std::string_view folder) override {
        for (TRunObserver *o : Observers)
            o->SetSelected(folder);
    }
    void NoFirmware() override {
        for (TRunObserver *o : Observers)
            o->NoFirmware();
    }
    void NotProgrammed() override {
        for (TRunObserver *o : Observers)
            o->NotProgrammed();
    }
    void Stopped() override {
        for (TRunObserver *o : Observers)
            o->Stopped();
    }
    void ProgrammingStarts() override {
        for (TRunObserver *o : Observers)
            o->ProgrammingStarts();
    }
    void Programmed(int32_t status, const QString &reason) override {
        for (TRunObserver *o : Observers)
            o->Programmed(status, reason);
    }
    void ProgrammingFailed(const QString &error) override {
        for (TRunObserver *o : Observers)
            o->ProgrammingFailed(error);
    }
    void ProgrammingTimedOut() override {
        for (TRunObserver *o : Observers)
            o->ProgrammingTimedOut();
    }
    void DeviceError(const QString &error) override {
        for (TRunObserver *o : Observers)
            o->DeviceError(error);
    }
    void Restarting(int row) override {
        for (TRunObserver *o : Observers)
            o->Restarting(row);
    }
    void Restarted(int row) override {
        for (TRunObserver *o : Observers)
            o->Restarted(row);
    }
    bool ListRefreshed(bool listRead) override {
        bool verified = true;
        for (TRunObserver *o : Observers)
            verified = o->ListRefreshed(listRead) && verified;
        return verified;
    }
    void OutcomeShown(bool success, bool needsPowerCycle) override {
        for (TRunObserver *o : Observers)
            o->OutcomeShown(success, needsPowerCycle);
    }

private:
    // Not owned; the pointers are copied from the initializer list at construction.
    std::vector<TRunObserver *> Observers;
};
