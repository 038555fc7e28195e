// The driver token of a device, from the driver name its channel reports. The token decides
// which flash library serves the device: "qcany", "qcanyr" and "qcanf" the orbel one, "qcanl"
// the tamo one.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>

// name is the driver-name buffer as read (size bytes, possibly without a NUL). Answers nothing
// when the name starts with none of the tokens; a device without a token is not listed.
//
// "qcanyr" must match exactly, case included, over six bytes; the other tokens are matched
// ignoring the case of a to z and never past the name's NUL, so "QCANYR..." is a "qcany" device.
std::optional<QString> DriverTokenFromName(const char *name, std::size_t size);
