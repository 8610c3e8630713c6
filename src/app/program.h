#pragma once

namespace remit {

// The entry: refuses a program path with a blank, makes the program directory current, creates the
// global values and the application object (which refuses a second copy), runs the login step and
// the event loop, and releases the application object at the end. Returns the process's exit code.
int runProgram(int argc, char *argv[]);

} // namespace remit
