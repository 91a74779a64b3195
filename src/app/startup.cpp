#include "app/startup.h"

#include <iostream>

namespace lorvane {

int run_application(int, char**) {
  std::cout << "[ERROR] start-up is not available yet\n";
  return 2;
}

}  // namespace lorvane
