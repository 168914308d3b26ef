#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("RHOX: Corrimatic (version 18.9.8)"));
    w.show();
    return app.exec();
}
