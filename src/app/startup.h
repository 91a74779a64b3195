// The program's entry: start-up sequence, folders, command line and project opening.
#pragma once

namespace lorvane {

class WindowHost;

// Runs the whole program; returns the process exit status. `window_host` shows the main window
// where the program would open one; null: the program has no window at all.
int run_application(int argc, char** argv, WindowHost* window_host = nullptr);

}  // namespace lorvane
