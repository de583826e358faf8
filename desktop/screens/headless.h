#pragma once
// Included by every screen of this folder: a build that brings Qt into them fails here.
#if defined(QT_CORE_LIB) || defined(QT_WIDGETS_LIB) || defined(QT_GUI_LIB)
#error "desktop/screens is headless: Qt belongs to the desktop's widget set, not to its screens"
#endif
