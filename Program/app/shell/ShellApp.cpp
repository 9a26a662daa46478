/*
 * Stores and compares the coordinate system's name, with 未知 for empty.
 */
#include "ShellApp.h"

void ShellApp::setCoordName(const QString& name)
{
    m_coordName = name.isEmpty() ? QStringLiteral("未知") : name;
}

bool ShellApp::sameCoordSystem(const QString& other) const
{
    const QString a = m_coordName.isEmpty() ? QStringLiteral("未知") : m_coordName;
    // Replaced here too, so "" matches a stored 未知.
    const QString b = other.isEmpty() ? QStringLiteral("未知") : other;
    return a == b;
}
