// How the log fuzz targets read their input: Latin-1 text in pieces, and between the pieces
// the few lowest byte values, each an action of its own (such as the user emptying the log).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Reads the bytes in order. A byte below `actions` ends the piece so far (endPiece is called
// with it, empty or not) and is then handed to onAction; every other byte is a Latin-1
// character of the current piece. The last piece is ended after the last byte.
template <typename TEndPiece, typename TOnAction>
void ReadPieces(const uint8_t *data, size_t size, uint8_t actions, TEndPiece &&endPiece,
                TOnAction &&onAction) {
    QString piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < actions) {
            endPiece(static_cast<const QString &>(piece));
            piece.clear();
            onAction(data[i]);
        } else {
            piece += QChar::fromLatin1(static_cast<char>(data[i]));
        }
    }
    endPiece(static_cast<const QString &>(piece));
}
