// Start-up and shutdown of the whole program.
#pragma once

namespace fennick {

// Runs the program from the command line to exit; returns the exit code.
int RunApplication(int argc, char** argv);

}  // namespace fennick
