/*
 * Passes the arguments to RunCommandLine; its result becomes the exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return mk::app::RunCommandLine(argc, argv); }
