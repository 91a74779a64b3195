#include "app/startup.h"

int main(int argc, char** argv) {
  return lorvane::run_application(argc, argv);
}
