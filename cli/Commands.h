#pragma once

#include "Outcomes.h"

namespace tolvane::cli {


int Run(int argc, char** argv);

// The subcommands; argv[0] is the subcommand's own name.
int RunInfo(int argc, char** argv);
int RunWrite(int argc, char** argv);
int RunRestore(int argc, char** argv);
int RunPad(int argc, char** argv);
int RunBatch(int argc, char** argv);
int RunCalc(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunDat2Mpg(int argc, char** argv);
int RunGop(int argc, char** argv);

}  // namespace tolvane::cli
