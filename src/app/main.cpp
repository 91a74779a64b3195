/*
 * Runs the application with a window host and returns its exit code.
 */
#include "app/startup.h"
#include "app/window_module.h"

int main(int argc, char** argv) {
  lorvane::ModuleWindowHost window_host;
  return lorvane::run_application(argc, argv, &window_host);
}
