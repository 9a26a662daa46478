#pragma once
// Colours as the model keeps them: one 32-bit value, red | green << 8 |
// blue << 16, and the QColor the shell shows and picks.
#include <QColor>

#include <cstdint>

inline uint32_t colourValue(const QColor& colour)
{
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

inline QColor colourOfValue(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
