// Fennick: the desktop program that drives the universal device programmers.
#include "app/startup.h"

int main(int argc, char** argv) { return fennick::RunApplication(argc, argv); }
