/*
 * Records each call from the run as one text line in the shared event list, so a test can check
 * the calls and their order. Each line goes through WithCursor, which adds " [hourglass]" while Qt
 * has an override cursor set. SetHourglass records nothing; it only holds or drops a THourglass.
 * Several calls then run an optional hook, so a test can act as the user would at that moment or
 * make the call fail.
 */
#include "TRecordingView.h"

#include <QCoreApplication>
#include <QGuiApplication>

// Any override cursor counts, not just a wait cursor. "RefreshDeviceList()" becomes
// "RefreshDeviceList() [hourglass]".
std::string WithCursor(std::string event) {
    if (QGuiApplication::overrideCursor() != nullptr)
        event += " [hourglass]";
    return event;
}

namespace {
std::string Flag(bool value) {
    return value ? "true" : "false";
}
} // namespace

void TRecordingView::SetDoNotUpdateList(bool value) {
    DoNotUpdateList = value;
    Events.Add(WithCursor("SetDoNotUpdateList(" + Flag(value) + ")"));
}

void TRecordingView::SetCloseBtnEnabled(bool enabled) {
    Events.Add(WithCursor("SetCloseBtnEnabled(" + Flag(enabled) + ")"));
}

void TRecordingView::SetHourglass(bool shown) {
    // emplace on an optional that already holds one destroys it first, so showing twice still
    // holds a single hourglass.
    if (shown)
        Hourglass.emplace();
    else
        Hourglass.reset();
}

void TRecordingView::DisableBackAndProgram() {
    Events.Add(WithCursor("DisableBackAndProgram()"));
}

void TRecordingView::SetStatusText(const QString &text) {
    StatusText = text;
    Events.Add(WithCursor("SetStatusText(" + text.toStdString() + ")"));
}

void TRecordingView::ProcessMessages() {
    // Recorded before the hook and the event processing, so the call is in the list even if either
    // throws.
    Events.Add(WithCursor("ProcessMessages()"));
    if (OnProcessMessages)
        OnProcessMessages();
    QCoreApplication::processEvents();
}

void TRecordingView::ShowSuccessNavigation() {
    Events.Add(WithCursor("ShowSuccessNavigation()"));
}

void TRecordingView::ShowInformation(const QString &text) {
    Events.Add(WithCursor("ShowInformation(" + text.toStdString() + ")" +
                          (DoNotUpdateList ? " list frozen" : "")));
    if (OnInformation)
        OnInformation();
}

void TRecordingView::ShowError(const QString &text) {
    Events.Add(WithCursor("ShowError(" + text.toStdString() + ")"));
}

void TRecordingView::RefreshDeviceList() {
    // Recorded before OnRefresh, so a hook that throws still leaves this event in the list, which
    // the lock and inhibitor tests depend on.
    Events.Add(WithCursor("RefreshDeviceList()"));
    if (OnRefresh)
        OnRefresh();
}

void TRecordingView::CloseWindow() {
    Events.Add(WithCursor("CloseWindow()"));
}

void TRecordingTone::Beep(int frequencyHz, int durationMs) {
    // Unlike the view's calls, the hook runs first here, so a beep that throws leaves no event.
    if (OnBeep)
        OnBeep(frequencyHz, durationMs);
    Events.Add(WithCursor("Beep(" + std::to_string(frequencyHz) + ", " +
                          std::to_string(durationMs) + ")"));
}
