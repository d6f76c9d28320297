// The yardstick that draws text: a Qt Widgets program whose one 460 x 298
// window shows one label, ending after its first paint.

#include "firstpaint.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Label"));
    window.setFixedSize(460, 298);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("The angle subtended by an object of a given size at a distance")));
    ExitAfterFirstPaint exit(&window);
    window.show();
    return app.exec();
}
