#pragma once
// The base angle from the sky: a small dialog that computes the apparent
// diameter of the Moon, the Sun or a planet for a date and place
// (sky/angularsize.h). Made when first opened, it then lives as long as the
// program, so it keeps the last body, time and place; nothing is stored on disk.

#include "sky/angularsize.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TSkyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSkyDialog(QWidget *parent);

    QComboBox *cbSkyBody;
    QDateTimeEdit *dtSkyTime;
    QLineEdit *edLatitude, *edLongitude;
    // The result as the command line prints it, or why there is none.
    QLabel *lblSkyResult;
    QPushButton *btnSkyOK, *btnSkyCancel;

    // The diameter of the last result, in degrees; nothing while there is none.
    std::optional<long double> Diameter() const { return diameter_; }

private:
    // Checks a latitude or longitude box as the entry boxes check theirs; empty is allowed.
    void PlaceBoxChange(QLineEdit *box, long double limit);
    void Recompute();
    // The place of the two boxes: nothing for two empty boxes; false when only one is filled.
    bool ReadPlace(std::optional<sky::Place> &place) const;

    std::optional<long double> diameter_;
};
