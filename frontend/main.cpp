// VintrelFrontEnd: a desktop front-end that converts a raw CD image with bin2iso and runs
// vintrel on it.

#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "app_icon.h"
#include "frmmain.h"
#include "qt_platform.h"
#include "quit_signals.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(APPLICATION_TITLE);
    QApplication::setApplicationVersion(VINTREL_VERSION);
    // The window's class and the desktop entry's StartupWMClass are this name; on Wayland the
    // desktop entry is found by its id.
    QGuiApplication::setDesktopFileName(DESKTOP_ID);
    QApplication::setWindowIcon(app_icon());

    QCommandLineParser options;
    options.setApplicationDescription("Converts a raw CD image with bin2iso and places SYSTEM.CNF at sector 12231 "
                                      "with vintrel.");
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument("IMAGE", "The image to convert: it fills the Input box.", "[IMAGE]");
    options.process(app);

    Qt_Platform platform;
    frmmain form(platform);
    if (!options.positionalArguments().isEmpty())
        form.open_input(options.positionalArguments().first());
    // Asked to end by the session or a terminal, the run stops and cleans up first.
    watch_quit_signals([&form] { form.quit_now(); });
    form.show();
    return app.exec();
}
