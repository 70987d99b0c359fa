#pragma once

#include <QString>
#include <string>

// The core keeps names and paths as UTF-8 bytes; widgets show them as QString. Paths are never turned
// back from what a widget shows, since bytes that are not UTF-8 do not survive the trip.
inline QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string FromQt(const QString& text)
{
    return text.toStdString();
}
