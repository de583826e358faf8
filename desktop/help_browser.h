#pragma once
// The help window: a page in Portuguese for each screen and dialog, shipped with the program
// (desktop/help/, compiled in as Qt resources) and shown in a browser that follows the pages'
// links. One window, brought forward with the page of the topic asked for.
class QWidget;
class QTextBrowser;

// Shows the page of the help topic (a screen's or dialog's help context); a topic without a
// page shows the list of every page. Returns the browser showing it.
QTextBrowser* ShowHelpPage(QWidget* parent, int context);
