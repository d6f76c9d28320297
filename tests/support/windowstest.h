#pragma once
// The base of the widget tests: every test function (every row of a data-driven
// one) begins with the four windows just created and the control window
// active, and ends with them gone and the shared state at its start values, as
// a process of its own would have it.

#include <QByteArrayList>
#include <QObject>

namespace testutil {

class WindowsTest : public QObject {
    Q_OBJECT
protected:
    // Test functions that first set what start-up reads (the locale, the
    // environment) and then call Start() themselves.
    explicit WindowsTest(QByteArrayList startingThemselves = {});

private slots:
    void init();
    void cleanup();

private:
    QByteArrayList startingThemselves_;
};

// Deletes the four windows (each pointer is null afterwards) and puts the
// shared state back to its start values.
void StopWindows();

} // namespace testutil
