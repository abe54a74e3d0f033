// VintrelFrontEnd: a desktop front-end that converts a raw CD image with bin2iso and runs
// vintrel on it.

#include <QApplication>
#include <QCommandLineParser>
#include <cstring>

#include "app_icon.h"
#include "frmmain.h"
#include "qt_platform.h"
#include "quit_signals.h"
#include "window_watch.h"

namespace {

// The command line's options and the image it may name.
void describe(QCommandLineParser& options)
{
    options.setApplicationDescription("Converts a raw CD image with bin2iso and places SYSTEM.CNF at sector 12231 "
                                      "with vintrel.");
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument("IMAGE", "The image to convert: it fills the Input box.", "[IMAGE]");
}

// Whether the command line asks for the help or the version, which need no display.
bool asks_for_text(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version", "-?"})
            if (strcmp(argv[i], option) == 0)
                return true;
    return false;
}

// Names the application for Qt: its class for the window manager, its version.
void name_application()
{
    QCoreApplication::setApplicationName(APPLICATION_TITLE);
    QCoreApplication::setApplicationVersion(VINTREL_VERSION);
}

}  // namespace

int main(int argc, char** argv)
{
    QCommandLineParser options;
    describe(options);
    if (asks_for_text(argc, argv)) {
        QCoreApplication text(argc, argv);
        name_application();
        options.process(text);
        return 0;
    }
    QApplication app(argc, argv);
    name_application();
    // The window's class and the desktop entry's StartupWMClass are the application's name; on
    // Wayland the desktop entry is found by its id.
    QGuiApplication::setDesktopFileName(DESKTOP_ID);
    QApplication::setWindowIcon(app_icon());
    options.process(app);

    Qt_Platform platform;
    frmmain form(platform);
    if (!options.positionalArguments().isEmpty())
        form.open_input(options.positionalArguments().first());
    // Asked to end by the session or a terminal, the run stops and cleans up first.
    watch_quit_signals([&form] { form.quit_now(); });
    form.show();
    // A window destroyed by another program is closed as well, without a question: nobody
    // could answer it.
    const auto watch = watch_window_destroyed(&form, [&form] { form.quit_now(); });
    return app.exec();
}
