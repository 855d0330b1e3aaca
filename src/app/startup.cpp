#include "app/startup.h"

#include <QApplication>
#include <QMainWindow>

#include "catalogue/device_registration.h"
#include "core/program_state.h"
#include "platform/file_io.h"

namespace fennick {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    if (LibraryPath.empty()) LibraryPath = ExecutableFolder();
    BuildCatalogue();
    QMainWindow w;
    w.setWindowTitle("Fennick");
    w.show();
    return app.exec();
}

}  // namespace fennick
