/*
 * Reads and writes whole text files, copies the demo bench with one programming time and chosen
 * devices left out, and gives TDemoBench its steps to enter the demo package and to change one
 * device's key in the bench in place. The bench copy works on raw text: it splits the file at each
 * "\n[" so that every piece after the first is one device's section, drops the pieces that hold a
 * left-out serial, and joins the rest back. SetBenchValue works line by line on the bench as last
 * written, so Write must come first.
 */
#include "DemoBench.h"

#include <QFile>
#include <QRegularExpression>

#include <filesystem>

// Splits on '\n' only, so a file with "\r\n" endings keeps a '\r' at the end of each line; an
// unreadable file gives no lines.
QStringList ReadLines(const QString &path) {
    return ReadText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString ReadText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteText(const QString &path, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    QFile file(path);
    // The file is truncated on open, so a write that fails or falls short returns false with the
    // old text already gone.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool WriteDemoBench(const QString &path, int programMs, const std::set<int> &leftOut) {
    QFile source(QStringLiteral(VELMORA_DEMO_BENCH));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(source.readAll());
    // Rewrites every program_ms in every section: with programMs 10, "program_ms=250" becomes
    // "program_ms=10".
    text.replace(QRegularExpression(QStringLiteral("program_ms=\\d+")),
                 QStringLiteral("program_ms=%1").arg(programMs));
    // A device is a section of its own: "[name]" and its keys, the serial number among them.
    QStringList sections = text.split(QStringLiteral("\n["));
    for (const int serial : leftOut)
        sections.removeIf([&](const QString &section) {
            // The newline on both sides keeps serial 1023 from matching "serial=10231"; a serial
            // line that is the last line of a file without a final newline is not matched.
            return section.contains(QStringLiteral("\nserial=%1\n").arg(serial));
        });
    return WriteText(path, sections.join(QStringLiteral("\n[")));
}

bool TDemoBench::Enter() {
    if (!Work.isValid())
        return false;
    Entered.emplace(Bench, Trace);
    std::error_code error;
    // The error_code form makes a missing package folder return false instead of throwing; the
    // variables set above stay until Leave.
    std::filesystem::current_path(VELMORA_DEMO_PACKAGE, error);
    return !error;
}

bool TDemoBench::SetBenchValue(const QString &section, const QString &key,
                               const QString &value) const {
    QStringList lines = BenchText().split(QLatin1Char('\n'));
    // The header must equal "[section]" as a whole line, so one with trailing spaces or a '\r' is
    // not found and the result is false.
    const qsizetype header = lines.indexOf(QLatin1Char('[') + section + QLatin1Char(']'));
    if (header < 0)
        return false;
    const QString line = key + QLatin1Char('=') + value;
    // The search stops at the next line starting with '[', so only this section's keys are seen,
    // and the first matching key is the one replaced.
    for (qsizetype i = header + 1; i < lines.size() && !lines[i].startsWith(QLatin1Char('[')); ++i)
        if (lines[i].startsWith(key + QLatin1Char('='))) {
            lines[i] = line;
            return WriteBenchText(lines.join(QLatin1Char('\n')));
        }
    // A key the section lacks becomes its first key, right under the header.
    lines.insert(header + 1, line);
    return WriteBenchText(lines.join(QLatin1Char('\n')));
}

void TDemoBench::ClearTrace() const {
    QFile::remove(Trace);
}
