#pragma once
// Stellarium's apparent sizes (tests/data/sky/stellarium-sizes.tsv, written by
// scripts/stellarium-sizes.sh), read as like with like: Stellarium's size-dd of
// a ringed planet spans the rings, so the distance it implies gives the size of
// the radius the program uses (sky::RadiusKm).

#include "sky/angularsize.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace stellarium {

struct Row {
    QString text;                    // the line of the table
    std::optional<sky::Body> body;   // nothing for a line that does not read
    QString time;                    // ISO 8601, UTC
    std::optional<sky::Place> place; // nothing from the Earth's centre
    double degrees = 0;              // Stellarium's diameter of sky::RadiusKm(body)
};

// The rows of the table; nothing when it cannot be read.
inline std::optional<std::vector<Row>> ReadTable(const QString &path)
{
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::vector<Row> rows;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).remove(QLatin1Char('\n'));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // frame body utc latitude longitude height_m size_dd radius_km distance_au
        const QStringList f = line.split(QLatin1Char('\t'));
        Row row{line, f.size() == 9 ? sky::BodyNamed(f[1]) : std::nullopt, f.value(2), std::nullopt, 0};
        if (row.body) {
            if (f[0] == QStringLiteral("topo"))
                row.place = sky::Place{f[3].toDouble(), f[4].toDouble(), f[5].toDouble()};
            const double distance = f[7].toDouble() / std::tan(f[6].toDouble() * std::numbers::pi / 360.0);
            row.degrees = 2 * std::atan(sky::RadiusKm(*row.body) / distance) * 180.0 / std::numbers::pi;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace stellarium
