// Copies a log box to a stream as it fills: each new line as it comes, and the growth of the
// last line (a progress line completed piece by piece) as it grows.
#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

class QTextDocument;

class TLogEcho : public QObject {
    Q_OBJECT
public:
    TLogEcho(QTextDocument &document, std::FILE *out, QString prefix);

    // Writes whatever the box holds that has not been written yet.
    void Catch();
    // Catches up and ends the line being written, so that other text can follow.
    void EndLine();

private:
    void Write(const QString &text);
    void StartLine();

    QTextDocument &Document;
    std::FILE *Out;
    QString Prefix;
    bool Pending = false;
    int LinesDone = 0;     // lines of the box written in full
    bool Started = false;  // the line after them has been begun on the stream
    QString Written;       // what of that line has been written
    bool LineOpen = false; // the stream's last line is not ended yet
};
