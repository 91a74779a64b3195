// The program's entry: start-up sequence, folders, command line and project opening.
#pragma once

namespace lorvane {

// Runs the whole program; returns the process exit status.
int run_application(int argc, char** argv);

}  // namespace lorvane
