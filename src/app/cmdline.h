#pragma once
// The program's command line: --help and --version, --angular-size (the
// Moon's, the Sun's or a planet's diameter for a time and place, printed
// without a window), and Qt's own options (-platform, -display, -style and the
// rest), which Qt reads itself.

#include <QString>
#include <QStringList>

namespace cmdline {

struct Outcome {
    bool run = true; // false: print and end with `status`, no window
    int status = 0;
    QString out; // for standard output
    QString err; // for standard error
};

QString Usage();
QString Version(); // "Angulon 1.0"

// The arguments without the program name.
Outcome Parse(const QStringList &args);

// Parses argv; when the program is not to run, prints and returns the exit
// status, else returns -1. Needs no QCoreApplication.
int Handle(int argc, char **argv);

} // namespace cmdline
