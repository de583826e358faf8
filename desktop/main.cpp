// ate-host: the desktop host. Logs in on the application server, then shows the main window
// whose menu opens the day's flights and the plan alteration package.
#include <QApplication>
#include <QFont>
#include <QScreen>

#include <iostream>

#include "desktop/host_config.h"
#include "desktop/login_dialog.h"
#include "desktop/main_window.h"
#include "desktop/qt_dialogs.h"
#include "desktop/qt_widgetset.h"
#include "desktop/runtime_dir.h"
#include "desktop/session.h"
#include "module/host/dialogs.h"
#include "module/server/server_list.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {
const char* const usage =
    "Usage: ate-host [--config FILE]\n"
    "  --config  the settings file (default $XDG_CONFIG_HOME/ate/host.conf)\n";

// Forms go while Qt and the Qt widget set still exist.
void CloseEverything() {
    // Deletes from the end and asks for the count again on each pass, as it shrinks with each form
    // that goes.
    while (Screen->FormCount() > 0)
        delete Screen->Forms(Screen->FormCount() - 1);
    Application->FreeReleasedForms();
    // From here on main must not use its references qt and qtDialogs: the objects behind them are
    // being given up.
    Application->SetWidgetSet(nullptr);
    SetDialogs(nullptr);
}
} // namespace

int main(int argc, char** argv) {
    std::string configPath = HostConfigPath();
    std::string server;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        // An option given last, without its value, falls through to the unknown-option message and
        // exit code 2. When one is repeated, the last value counts.
        if ((arg == "--config" || arg == "--server") && i + 1 < argc) {
            std::string value = argv[++i];
            (arg == "--config" ? configPath : server) = value;
            continue;
        }
        std::cerr << "ate-host: unknown option " << arg << "\n\n" << usage;
        return 2;
    }
    // --server HOST:PORT, or a list of them separated by commas.
    int serverPort = 0;
    if (!server.empty()) {
        try {
            // The first entry's port goes to the port field: a:8093,b:9000 gives 8093, while the
            // list itself is shown whole.
            serverPort = ParseServerList(server, 0).front().port;
        } catch (const std::exception&) {
            std::cerr << "ate-host: --server takes HOST:PORT[,HOST:PORT...], not " << server
                      << "\n";
            return 2;
        }
    }
    EnsureRuntimeDir();
    // Declared ahead of the dialog and the window so that it outlives them: Qt widgets need a
    // living QApplication.
    QApplication app(argc, argv);
    app.setApplicationName("ate-host");
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    app.setFont(font);

    auto widgets = std::make_unique<TQtWidgetSet>();
    // The reference is taken before the move, which leaves the unique_ptr empty.
    TQtWidgetSet& qt = *widgets;
    Application->SetWidgetSet(std::move(widgets));
    auto dialogs = std::make_unique<TQtDialogs>();
    TQtDialogs& qtDialogs = *dialogs;
    SetDialogs(std::move(dialogs));
    Application->SetTitle("ATE");
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Screen->SetSize(screen->size().width(), screen->size().height());

    int rc = 0;
    {
        TLoginDialog login(configPath);
        if (!server.empty())
            login.UseServer(server, serverPort);
        if (login.exec() != QDialog::Accepted) {
            CloseEverything(); // the person chose not to log in
            return 0;
        }
        TMainWindow window(qt);
        // The widget set and the dialogs were set up before there was a main window; they are
        // given it here, before exec lets the person open anything from its menu.
        qt.SetMdiArea(window.Mdi());
        qt.SetMainWindow(&window);
        qtDialogs.SetParentWindow(&window);
        window.show();
        rc = app.exec();
        // The forms go while the window and its MDI area still stand, and before the session is
        // closed.
        CloseEverything();
        CloseHostSession();
    }
    return rc;
}
