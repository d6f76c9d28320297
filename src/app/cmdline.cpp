#include "app/cmdline.h"

#include <cstdio>

#ifndef ANGULON_VERSION
#define ANGULON_VERSION "1.0"
#endif

namespace cmdline {

namespace {
// Qt's options, as QGuiApplication, QApplication and the xcb platform read
// them, with one or two leading dashes; those followed by a value take the next argument.
const QStringList kQtWithValue{QStringLiteral("platform"),
                               QStringLiteral("platformpluginpath"),
                               QStringLiteral("platformtheme"),
                               QStringLiteral("plugin"),
                               QStringLiteral("qwindowgeometry"),
                               QStringLiteral("geometry"),
                               QStringLiteral("qwindowicon"),
                               QStringLiteral("icon"),
                               QStringLiteral("qwindowtitle"),
                               QStringLiteral("title"),
                               QStringLiteral("session"),
                               QStringLiteral("display"),
                               QStringLiteral("name"),
                               QStringLiteral("visual"),
                               QStringLiteral("style"),
                               QStringLiteral("stylesheet")};
const QStringList kQtFlags{QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("dograb"),
                           QStringLiteral("nograb"),  QStringLiteral("widgetcount"), QStringLiteral("qdebug"),
                           QStringLiteral("qdevel")};
const QStringList kQtWithEquals{QStringLiteral("style="), QStringLiteral("stylesheet="),
                                QStringLiteral("qmljsdebugger=")};

Outcome Refuse(const QString &line)
{
    return {false, 2, QString(), QStringLiteral("angulon: ") + line + QLatin1Char('\n') + Usage()};
}
} // namespace

QString Usage()
{
    return QStringLiteral("Usage: angulon [OPTION]... [QT OPTION]...\n"
                          "Distance, linear size and angular size of sky objects, with see-through\n"
                          "circles that measure angles on a chart or photograph on screen.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help       show this help and exit\n"
                          "  -v, --version    show the version and exit\n"
                          "\n"
                          "Qt's own options are passed to Qt, for example -platform NAME,\n"
                          "-display DISPLAY, -style STYLE and -reverse.\n"
                          "See the manual page angulon(1) and the help page for more.\n");
}

QString Version()
{
    return QStringLiteral("Angulon " ANGULON_VERSION);
}

Outcome Parse(const QStringList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help"))
            return {false, 0, Usage(), QString()};
        if (arg == QStringLiteral("-v") || arg == QStringLiteral("--version"))
            return {false, 0, Version() + QLatin1Char('\n'), QString()};
        if (!arg.startsWith(QLatin1Char('-')) || arg == QStringLiteral("-"))
            return Refuse(QStringLiteral("unexpected argument '%1'").arg(arg));
        const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (kQtFlags.contains(name))
            continue;
        if (kQtWithValue.contains(name)) {
            if (++i >= args.size())
                return Refuse(QStringLiteral("option '%1' needs a value").arg(arg));
            continue;
        }
        bool withEquals = false;
        for (const QString &prefix : kQtWithEquals)
            withEquals = withEquals || name.startsWith(prefix);
        if (withEquals)
            continue;
        return Refuse(QStringLiteral("unknown option '%1'").arg(arg));
    }
    return {};
}

int Handle(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Outcome o = Parse(args);
    if (o.run)
        return -1;
    std::fputs(o.out.toLocal8Bit().constData(), stdout);
    std::fputs(o.err.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return o.status;
}

} // namespace cmdline
