// Linked as the program is (qiv_program): answers 0 when every window class named on the
// command line registered itself, else names the missing ones and answers 1.
#include <iostream>

#include "app/window_registry.h"

int main(int argc, char** argv) {
  int missing = 0;
  for (int i = 1; i < argc; ++i) {
    if (!WindowRegistry::find(argv[i])) {
      std::cerr << argv[i] << " is not registered in a program linked as qiv\n";
      ++missing;
    }
  }
  return missing == 0 ? 0 : 1;
}
