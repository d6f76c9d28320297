#pragma once
// Extended reals in Qt Test tables and in failure messages.

#include <QMetaType>
#include <QString>
#include <charconv>
#include <cstring>

Q_DECLARE_METATYPE(long double)

// The shortest text that reads back as exactly the same value.
inline QString Show(long double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// A decimal text of a table read as the nearest extended real.
inline long double Parse(const char *text)
{
    long double v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}
