#include "cli/CliCommon.h"

int RunProfiles(CliArgs /*args*/) {
    return Fail("this command is not available yet");
}
