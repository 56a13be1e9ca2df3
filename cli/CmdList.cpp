#include "cli/CliCommon.h"

int RunList(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}

int RunShow(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}
