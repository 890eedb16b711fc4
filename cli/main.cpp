// tolvane-cli: the command-line companion of the desktop program.
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"

int main(int argc, char** argv) { return tolvane::cli::Run(argc, argv); }
