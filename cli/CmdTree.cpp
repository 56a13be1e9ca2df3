#include "cli/CliCommon.h"

int RunTree(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}

int RunExport(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}
