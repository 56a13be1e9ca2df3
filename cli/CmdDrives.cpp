#include "cli/CliCommon.h"

int RunDrives(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}

int RunScan(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}
