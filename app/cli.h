namespace mk::app { int RunCommandLine(int argc, char** argv); }
