// Recorders of the window's desktop services and a window whose hooks a test can set.
#pragma once

#include "TMainForm.h"

#include "TCurrentDirectory.h"
#include "TDocumentOpener.h"
#include "TFakeCanLibrary.h"
#include "TFakeFlashLibraries.h"
#include "TMessageBox.h"
#include "TTone.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

class TRecordingMessageBox final : public TMessageBox {
public:
    QStringList Errors;
    QStringList Informations;
    // Each offer's text and its two buttons; Accepts is the answer.
    QStringList Offers;
    bool Accepts = false;
    void ShowError(const QString &text) override { Errors.append(text); }
    void ShowInformation(const QString &text) override { Informations.append(text); }
    bool Offer(const QString &text, const QString &accept, const QString &decline) override {
        Offers.append(text + QStringLiteral("\n[") + accept + QStringLiteral("] [") + decline +
                      QLatin1Char(']'));
        return Accepts;
    }
};

class TRecordingDocuments final : public TDocumentOpener {
public:
    // As the file system names them, and as text.
    std::vector<std::filesystem::path> OpenedPaths;
    QStringList Opened;
    // What Open answers: false plays a desktop without an opener.
    bool Opens = true;
    bool Open(const std::filesystem::path &path) override {
        OpenedPaths.push_back(path);
        Opened.append(QFile::decodeName(QByteArray::fromStdString(path.native())));
        return Opens;
    }
};

class TRecordingTone final : public TTone {
public:
    std::vector<std::pair<int, int>> Beeps;
    void Beep(int frequencyHz, int durationMs) override {
        Beeps.emplace_back(frequencyHz, durationMs);
    }
};

// Everything a window needs, faked.
struct TFakeServices {
    TFakeCanLibrary Can;
    TFakeTamoFlash TamoFlash;
    TFakeOrbelFlash OrbelFlash;
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;

    // A device whose programming succeeds runs its new firmware after the restart, as a real one
    // does, so that the run's closing refresh verifies it.
    TFakeServices() {
        TamoFlash.OnProgrammed = [this](int32_t card) { Can.TakeNewFirmware(card); };
        OrbelFlash.OnProgrammed = [this](int32_t card) { Can.TakeNewFirmware(card); };
    }
    TFakeServices(const TFakeServices &) = delete;
    TFakeServices &operator=(const TFakeServices &) = delete;

    TMainFormServices Services() { return {Can, TamoFlash, OrbelFlash, Tone, Messages, Documents}; }
};

class TTestForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Replaces the new-firmware-version lookup of a row; may throw. The text is taken as a
    // decimal version for the run's verification.
    std::function<QString(QTreeWidgetItem *row, uint32_t low, uint32_t high)> NewVersion;
    QList<int> Pauses;

protected:
    TOfferedVersion NewFirmwareVersionFor(QTreeWidgetItem *row, uint32_t low,
                                          uint32_t high) override {
        if (!NewVersion)
            return TMainForm::NewFirmwareVersionFor(row, low, high);
        const std::string text = NewVersion(row, low, high).toStdString();
        return {text, ParseDecimalVersion(text)};
    }
    void Pause(int milliseconds) override { Pauses.append(milliseconds); }
};

// An empty firmware package folder, current while it lives; the folder that was current before
// is current again once it goes.
struct TTemporaryPackage {
    QTemporaryDir Folder;
    TCurrentDirectoryGuard Home;
    TTemporaryPackage() { TCurrentDirectory::Set(Folder.path().toStdString()); }
};
