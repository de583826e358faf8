#pragma once
// Qt keeps its per-session files in XDG_RUNTIME_DIR; a session without one (a console login,
// a container, the test runner) gets a private folder of this user's instead of a warning on
// every start. Call before the QApplication is built.
void EnsureRuntimeDir();
