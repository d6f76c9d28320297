#pragma once
// The base angle from the sky: a small dialog that computes the apparent
// diameter of the Moon, the Sun or a planet for a date and place
// (sky/angularsize.h). Made when first opened, it then lives as long as the
// program, so it keeps the last body, time and place; nothing is stored on disk.

#include "sky/angularsize.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <optional>

// The date and time box. A text typed over the whole selection is read as one
// date and time ("2023-08-31 03:36:00" in local time, or ending in Z or
// +02:00), not section by section, which mixes the digits into the old year.
// Until it reads, the value stays; left unread, the box goes back to the date
// and time it held before the typing.
class TSkyTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TSkyTimeEdit(QWidget *parent);
    // Why the text being typed is not a date and time yet; empty when it is, or when none is typed.
    QString TypingProblem() const { return problem_; }

signals:
    void typingChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Type(const QString &text);
    // Back to the date and time in force, or to the one before the typing when it did not read.
    void EndTyping(bool takeBack = false);

    std::optional<QString> typed_;
    QDateTime before_;
    QString problem_;
};

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSkyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSkyDialog(QWidget *parent);

    QComboBox *cbSkyBody;
    TSkyTimeEdit *dtSkyTime;
    QLabel *lblSkyZone; // the zone of the date and time: "local time (CEST)"
    QLineEdit *edLatitude, *edLongitude;
    // The result as the command line prints it, or why there is none.
    QLabel *lblSkyResult;
    QPushButton *btnSkyOK, *btnSkyCancel;

    // The diameter of the last result, in degrees; nothing while there is none.
    std::optional<long double> Diameter() const { return diameter_; }

private:
    // Checks a latitude or longitude box as the entry boxes check theirs; empty is allowed.
    void PlaceBoxChange(QLineEdit *box, sky::Axis axis);
    void Recompute();
    // The place of the two boxes (nothing for two empty boxes), or why there is none.
    std::optional<QString> ReadPlace(std::optional<sky::Place> &place) const;

    std::optional<long double> diameter_;
};
