// What a saved report tells of where it was written, so that the reports of many hosts can be
// read as one table: the host, an anonymous identifier of the machine, the program's version
// and the package folder's size.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct TRunRecord;

// The machine's identifier as the reports give it: HMAC-SHA256 of the program's name keyed with
// the machine id, in hexadecimal (as systemd's application-specific ids are made), so that the
// raw id never leaves the machine. Empty for an empty id.
QString MachineHash(const QByteArray &machineId);

struct TPackageSize {
    qint64 Bytes = 0;
    qint64 Files = 0;
};
// The most entries of a package folder that are counted.
inline constexpr qint64 PackageEntryLimit = 100000;
// The regular files under folder and their total size; links are neither followed nor counted.
// None when the folder cannot be read, or holds more than PackageEntryLimit entries.
std::optional<TPackageSize> PackageSize(const QString &folder);

// The version of the program that writes the report.
QString ProgramVersion();

// Sets the record's host, machine, program version and package size, the package folder's from
// record.Package.
void SetRunFacts(TRunRecord &record);
