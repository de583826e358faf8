// The desktop tests run on a QApplication; without a platform chosen they take the offscreen one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include "desktop/runtime_dir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureRuntimeDir();
    QApplication app(argc, argv);
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
