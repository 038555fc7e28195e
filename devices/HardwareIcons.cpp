/*
 * Maps each known hardware type code to an icon index from 1 to 9, with several codes sharing one
 * index; every other code, negative ones included, gets 0.
 */
#include "HardwareIcons.h"

int HardwareTypeToImageIndex(int32_t code) {
    switch (code) {
    case 48:
    case 68:
    case 80:
    case 90:
        return 1;
    case 54:
    case 56:
    case 60:
        return 2;
    case 58:
    case 64:
    case 70:
        return 3;
    case 50:
        return 4;
    case 62:
        return 5;
    case 72:
    case 74:
    case 78:
    case 82:
    case 84:
        return 6;
    case 76:
        return 7;
    case 86:
        return 8;
    case 88:
        return 9;
    default:
        return 0;
    }
}
