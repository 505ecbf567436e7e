// The yardstick of bench/admin/run.sh: a plain Qt Widgets program that shows one titled main
// window, built with the same flags as our programs. Its start-up is what any Qt program on
// this desktop costs; run.sh times ours beside it.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt window")));
    window.resize(320, 120);
    window.show();
    return app.exec();
}
