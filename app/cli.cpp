#include "app/cli.h"
namespace mk::app { int RunCommandLine(int, char**) { return 0; } }
