#pragma once
// A .corr file as solve-field writes it (a FITS binary table of field x/y in
// FITS pixels and index RA/Dec), for tests that stand in for the solver.

#include <QFile>
#include <QString>

#include <fitsio.h>

#include <array>
#include <vector>

namespace corrfile {

// Rows of field_x, field_y, index_ra, index_dec; without index_dec when
// `withDec` is false. True when cfitsio wrote it all.
inline bool Write(const QString &path, const std::vector<std::array<double, 4>> &rows, bool withDec = true)
{
    fitsfile *f = nullptr;
    int status = 0;
    const QByteArray name = QFile::encodeName(path);
    fits_create_file(&f, name.constData(), &status);
    char x[] = "field_x", y[] = "field_y", ra[] = "index_ra", dec[] = "index_dec", d[] = "1D";
    char *types[] = {x, y, ra, dec}, *forms[] = {d, d, d, d};
    const int columns = withDec ? 4 : 3;
    fits_create_tbl(f, BINARY_TBL, 0, columns, types, forms, nullptr, nullptr, &status);
    for (int c = 0; c < columns; ++c)
        for (size_t r = 0; r < rows.size(); ++r) {
            double v = rows[r][size_t(c)];
            fits_write_col(f, TDOUBLE, c + 1, long(r) + 1, 1, 1, &v, &status);
        }
    fits_close_file(f, &status);
    return status == 0;
}

} // namespace corrfile
