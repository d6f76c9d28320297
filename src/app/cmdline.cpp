/*
 * Decides from the command line whether the program opens its windows or prints something and
 * ends. Handle turns argv into a list, Parse sorts the arguments from left to right, and the
 * resulting Outcome carries the decision, the exit status and the texts for both output streams.
 * The --angular-size options are only gathered in a map during that pass. AngularSize checks them
 * together afterwards, so their order on the line does not matter. Nothing is printed before
 * Handle has the finished Outcome, which lets Parse be called and examined without any output.
 */
#include "app/cmdline.h"

#include "sky/angularsize.h"

#include <QMap>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <tuple>

#ifndef ANGULON_VERSION
// Must be a string literal, because Version() joins it to the program name by literal
// concatenation.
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
// Compared as whole names. These take no value, so the argument after one is examined in its own
// right.
const QStringList kQtFlags{QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("dograb"),
                           QStringLiteral("nograb"),  QStringLiteral("widgetcount"), QStringLiteral("qdebug"),
                           QStringLiteral("qdevel")};
// Compared as prefixes, since the value is part of the same argument.
const QStringList kQtWithEquals{QStringLiteral("style="), QStringLiteral("stylesheet="),
                                QStringLiteral("qmljsdebugger=")};

// The options of --angular-size, each with a value.
const QStringList kSkyOptions{QStringLiteral("angular-size"), QStringLiteral("at"), QStringLiteral("lat"),
                              QStringLiteral("lon"), QStringLiteral("height")};

// For arguments that Parse cannot place: the problem followed by the whole usage text, with exit
// status 2.
Outcome Refuse(const QString &line)
{
    return {false, 2, QString(), QStringLiteral("angulon: ") + line + QLatin1Char('\n') + Usage()};
}

// Bad input to --angular-size: the problem alone, on one line.
Outcome Fail(const QString &line)
{
    return {false, 2, QString(), QStringLiteral("angulon: ") + line + QLatin1Char('\n')};
}

// A number as typed on a command line: a full stop whatever the region.
std::optional<double> ReadNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // std::from_chars accepts no leading plus sign, so one is stepped over: "+2.5" is read from
    // the "2".
    const char *begin = bytes.constData() + (bytes.startsWith('+') ? 1 : 0);
    const char *end = bytes.constData() + bytes.size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12abc" stops at the "a" and is refused. Empty text and
    // values too large for a double come back as an error code, while "inf" and "nan" do parse and
    // are caught by isfinite.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// --lat, --lon and --height, when given: the place, or the problem with it.
std::optional<sky::Place> ReadPlace(const QMap<QString, QString> &sky, QString &problem)
{
    sky::Place place;
    // Each row holds the option, the word used for it in messages, and a pointer into place, so
    // the loop below fills the place directly.
    const std::array<std::tuple<QString, QString, double *>, 3> fields{{
        {QStringLiteral("lat"), QStringLiteral("latitude"), &place.latitude},
        {QStringLiteral("lon"), QStringLiteral("longitude"), &place.longitude},
        {QStringLiteral("height"), QStringLiteral("height"), &place.height},
    }};
    for (const auto &[option, what, value] : fields) {
        if (!sky.contains(option))
            continue; // the height, 0 unless given
        const auto v = ReadNumber(sky.value(option));
        if (!v) {
            problem = QStringLiteral("%1 '%2' is not a number").arg(what, sky.value(option));
            return std::nullopt;
        }
        *value = *v;
    }
    // Ranges are checked once all the numbers are in, and the first problem found is reported, in
    // the order latitude, longitude, height.
    for (const auto &p : {sky::LatitudeProblem(place.latitude), sky::LongitudeProblem(place.longitude),
                          sky::HeightProblem(place.height)}) {
        if (p) {
            problem = *p;
            return std::nullopt;
        }
    }
    return place;
}

// Built from sky::kBodies, so the error message follows that table when it changes.
QString BodyList()
{
    QStringList names;
    for (sky::Body b : sky::kBodies)
        names << sky::BodyName(b);
    return names.join(QStringLiteral(", "));
}

// --angular-size BODY --at TIME [--lat DEG --lon DEG [--height M]]: one line, or the problem.
Outcome AngularSize(const QMap<QString, QString> &sky)
{
    const auto has = [&](const char *option) { return sky.contains(QLatin1String(option)); };
    // Parse calls this only with a non-empty map, which firstKey needs. QMap sorts its keys, so
    // the option named is the first alphabetically, not the first typed: --lon 5 --at X complains
    // about --at.
    if (!has("angular-size"))
        return Fail(QStringLiteral("--%1 goes with --angular-size").arg(sky.firstKey()));
    const auto body = sky::BodyNamed(sky.value(QStringLiteral("angular-size")));
    if (!body)
        return Fail(
            QStringLiteral("unknown body '%1' (one of %2)").arg(sky.value(QStringLiteral("angular-size")), BodyList()));
    if (!has("at"))
        return Fail(QStringLiteral("--angular-size needs --at TIME"));
    QString problem;
    const auto instant = sky::ReadInstant(sky.value(QStringLiteral("at")), problem);
    if (!instant)
        return Fail(problem);
    // Both or neither must be given. After this test, "lat" alone stands for the pair in the
    // checks below.
    if (has("lat") != has("lon"))
        return Fail(QStringLiteral("--lat and --lon go together"));
    if (has("height") && !has("lat"))
        return Fail(QStringLiteral("--height goes with --lat and --lon"));
    std::optional<sky::Place> place;
    // ReadPlace runs only when a latitude was given. Otherwise place stays empty, which is how
    // Compute is told that there is no observer's place.
    if (has("lat") && !(place = ReadPlace(sky, problem)))
        return Fail(problem);
    return {false, 0, sky::Compute(*body, *instant, place).line + QLatin1Char('\n'), QString()};
}
} // namespace

// Serves both --help, on standard output, and Refuse, on standard error. The bodies are written
// out by hand here, unlike in BodyList, so a change to sky::kBodies needs a change here too.
QString Usage()
{
    return QStringLiteral("Usage: angulon [OPTION]... [QT OPTION]...\n"
                          "Distance, linear size and angular size of sky objects, with see-through\n"
                          "circles that measure angles on a chart or photograph on screen.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help       show this help and exit\n"
                          "  -v, --version    show the version and exit\n"
                          "  --angular-size BODY --at TIME [--lat DEG --lon DEG [--height M]]\n"
                          "                   print the apparent diameter of BODY (Moon, Sun, Mercury,\n"
                          "                   Venus, Mars, Jupiter, Saturn, Uranus or Neptune) at TIME\n"
                          "                   (ISO 8601 such as 2023-08-31T01:36:00Z or +02:00; with no\n"
                          "                   zone, local time) from the Earth's centre, or from the place\n"
                          "                   at latitude DEG (north positive), longitude DEG (east\n"
                          "                   positive) and M metres above sea level, and exit\n"
                          "\n"
                          "Qt's own options are passed to Qt, for example -platform NAME,\n"
                          "-display DISPLAY, -style STYLE and -reverse.\n"
                          "See the manual page angulon(1) and the help page for more.\n");
}

QString Version()
{
    return QStringLiteral("Angulon " ANGULON_VERSION);
}

// The first argument that settles the matter ends the pass: --help before an unknown option shows
// the help, after it the refusal wins. Values of the sky options are not examined until the loop
// is done, so a later --help still wins over a bad --lat.
Outcome Parse(const QStringList &args)
{
    // A repeated option overwrites its earlier value, so the last one counts.
    QMap<QString, QString> sky; // option name → value
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help"))
            return {false, 0, Usage(), QString()};
        if (arg == QStringLiteral("-v") || arg == QStringLiteral("--version"))
            return {false, 0, Version() + QLatin1Char('\n'), QString()};
        if (!arg.startsWith(QLatin1Char('-')) || arg == QStringLiteral("-"))
            return Refuse(QStringLiteral("unexpected argument '%1'").arg(arg));
        // One or two dashes are removed, so -platform and --platform both become "platform" for
        // the Qt lists.
        const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
        // The sky options need two dashes; -lat falls through and is refused as unknown. The name
        // ends at the first equals sign and the value is everything after it, later equals signs
        // included.
        if (const QString option = name.section(QLatin1Char('='), 0, 0);
            arg.startsWith(QStringLiteral("--")) && kSkyOptions.contains(option)) {
            // The value may look like an option: --lat -12.5.
            if (name.contains(QLatin1Char('=')))
                sky[option] = name.section(QLatin1Char('='), 1);
            else if (++i < args.size())
                sky[option] = args[i];
            else
                return Fail(QStringLiteral("option '%1' needs a value").arg(arg));
            continue;
        }
        if (kQtFlags.contains(name))
            continue;
        // The value is skipped unread, whatever it looks like, so that it is not taken for an
        // option or a stray argument. Qt reads it from argv itself.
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
    if (!sky.isEmpty())
        return AngularSize(sky);
    // A default Outcome has run set to true: only Qt options, or nothing at all, were given.
    return {};
}

int Handle(int argc, char **argv)
{
    QStringList args;
    // Starts at 1 to leave out the program name, as Parse expects.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Outcome o = Parse(args);
    if (o.run)
        return -1;
    // Converted back to the local encoding the arguments came in. An Outcome normally fills one of
    // the two texts, and writing the empty one prints nothing.
    std::fputs(o.out.toLocal8Bit().constData(), stdout);
    std::fputs(o.err.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return o.status;
}

} // namespace cmdline
