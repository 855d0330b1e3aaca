#include "app/startup.h"

#include <QApplication>
#include <QMainWindow>

namespace fennick {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Fennick");
    w.show();
    return app.exec();
}

}  // namespace fennick
