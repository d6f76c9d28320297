// The yardstick: a Qt Widgets program that shows one empty 460 x 298 window,
// ending after its first paint.

#include "firstpaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(460, 298);
    ExitAfterFirstPaint exit(&window);
    window.show();
    return app.exec();
}
