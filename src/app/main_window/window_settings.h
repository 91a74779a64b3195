// What the window remembers between runs (geometry, splitter positions, the last project and
// the last XML folder), kept in "window.ini" in the per-user Lorvane folder, not in a project;
// and the window's keyboard shortcuts.
#pragma once

#include "core/session.h"

namespace lorvane {

class MainWindow;

void restore_window_settings(MainWindow& window, Session& session);
void save_window_settings(MainWindow& window, Session& session);
void remember_last_project(Session& session);
// Ctrl+O opens the chosen project, Ctrl+S saves the templates, F5 parses, Ctrl+Shift+F detects.
void install_shortcuts(MainWindow& window);

}  // namespace lorvane
