// main.cpp: the program `marlow`.
#include "lib.hpp"

int main(int argc, char** argv) {
  return marlow_desktop_lib::run(argc, argv);
}
