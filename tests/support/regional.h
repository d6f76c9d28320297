#pragma once
// The regional settings every test assumes: English number formats (a decimal
// point, commas for grouping), whatever the developer's own are. A test that
// needs others sets them itself (QLocale::setDefault, or the environment of a
// program it starts).
//
// Set in the environment before main, so that the application object's
// setlocale() and Qt's system locale both take it, and so that the programs a
// test starts inherit it.

#include <QByteArray>
#include <QtGlobal>

namespace regional {
inline const bool kEnglishNumbers = [] {
    qputenv("LC_ALL", QByteArrayLiteral("C.UTF-8"));
    qunsetenv("LANGUAGE");
    return true;
}();
} // namespace regional
