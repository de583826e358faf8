// ate-host: the desktop host. Logs in on the application server, then shows the main window
// whose menu opens the day's flights and the plan alteration package.
#include <QApplication>
#include <QFont>
#include <QScreen>

#include <cstring>
#include <iostream>

#include "desktop/host_config.h"
#include "desktop/login_dialog.h"
#include "desktop/main_window.h"
#include "desktop/qt_dialogs.h"
#include "desktop/qt_widgetset.h"
#include "module/host/dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {
const char* const usage =
    "Usage: ate-host [--config FILE]\n"
    "  --config  the settings file (default $XDG_CONFIG_HOME/ate/host.conf)\n";

// Forms go while Qt and the Qt widget set still exist.
void CloseEverything() {
    while (Screen->FormCount() > 0)
        delete Screen->Forms(Screen->FormCount() - 1);
    Application->FreeReleasedForms();
    Application->SetWidgetSet(nullptr);
    SetDialogs(nullptr);
}
} // namespace

int main(int argc, char** argv) {
    std::string configPath = HostConfigPath();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            configPath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << usage;
            return 0;
        }
    }
    QApplication app(argc, argv);
    app.setApplicationName("ate-host");
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    app.setFont(font);

    auto widgets = std::make_unique<TQtWidgetSet>();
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
        if (login.exec() != QDialog::Accepted) {
            CloseEverything();
            return 1;
        }
        TMainWindow window(qt);
        qt.SetMdiArea(window.Mdi());
        qt.SetMainWindow(&window);
        qtDialogs.SetParentWindow(&window);
        window.show();
        rc = app.exec();
        CloseEverything();
    }
    return rc;
}
