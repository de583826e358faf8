/*
 * Shows a topic's help page in a modeless window owned by the caller's top-level window.
 * ShowHelpPage registers the pages, searches that owner's children for an open help window by
 * object name, builds one through MakeWindow if there is none, then sets the page and brings it
 * forward. No pointer is kept between calls, because closing the window deletes it.
 */
#include "desktop/help_browser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QDialog* MakeWindow(QWidget* parent) {
    auto* window = new QDialog(parent);
    window->setObjectName("ateHelp");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    auto* layout = new QVBoxLayout(window);
    auto* browser = new QTextBrowser;
    browser->setObjectName("ateHelpBrowser");
    browser->setSearchPaths({":/help"});
    browser->setOpenLinks(true);
    layout->addWidget(browser);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close =
        buttons->addButton(QString::fromUtf8("&Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName("ateHelpClose");
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    // Connected before ShowHelpPage sets the first source, so the first page titles the window
    // just as followed links do.
    QObject::connect(browser, &QTextBrowser::sourceChanged, window, [window, browser] {
        window->setWindowTitle(QString::fromUtf8("Ajuda – ") + browser->documentTitle());
    });
    window->resize(640, 520);
    return window;
}
} // namespace

// The pages live in the desktop's static library: registered on first use.
static void LoadHelpPages() {
    // Resources in a static library need this call before use. Q_INIT_RESOURCE cannot stand inside
    // a namespace, hence a static function outside the unnamed one.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)loaded;
}

QTextBrowser* ShowHelpPage(QWidget* parent, int context) {
    LoadHelpPages();
    QDialog* window = nullptr;
    const QWidget* top = parent ? parent->window() : nullptr;
    for (QObject* child : top ? top->children() : QObjectList{})
        if (auto* dialog = qobject_cast<QDialog*>(child);
            dialog && dialog->objectName() == "ateHelp")
            window = dialog;
    if (!window)
        window = MakeWindow(parent ? parent->window() : nullptr);
    auto* browser = window->findChild<QTextBrowser*>("ateHelpBrowser");
    const QString page = QString::number(context) + ".html";
    // Context 120 asks for 120.html if that resource exists, else missing.html; the search path
    // resolves either name.
    browser->setSource(QUrl(QFile::exists(":/help/" + page) ? page : QString("missing.html")));
    window->show();
    window->raise();
    window->activateWindow();
    return browser;
}
