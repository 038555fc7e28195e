/*
 * Picks the empty device list's explanation by how many channels the CAN library counted: none (or
 * a negative count), exactly one, or more. Each is followed by the same hint; for example, 3
 * channels and no rows give "None of the 3 CAN channels found…". Any row at all gives an empty
 * text.
 */
#include "EmptyListReason.h"

#include <QCoreApplication>

QString EmptyListReason(int32_t channelCount, int rowCount) {
    if (rowCount > 0)
        return {};
    const QString whatToTry = QCoreApplication::translate(
        "EmptyListReason", "Connect a Velmora device and press F5 to look again.");
    if (channelCount <= 0)
        return QCoreApplication::translate("EmptyListReason", "No Velmora device was found. ") +
               whatToTry;
    if (channelCount == 1)
        return QCoreApplication::translate(
                   "EmptyListReason",
                   "The one CAN channel found belongs to no Velmora device this program "
                   "can update. ") +
               whatToTry;
    return QCoreApplication::translate(
               "EmptyListReason",
               "None of the %1 CAN channels found belongs to a Velmora device this "
               "program can update. ")
               .arg(channelCount) +
           whatToTry;
}
