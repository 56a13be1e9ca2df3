#pragma once

// The commands of the banner's picture buttons, which the main window runs as it runs the menu's.
enum CommandId : int {
    ID_HELP_MANUAL = 32771,
    ID_FILE_BACK = 32781,
    ID_FILE_NEXT = 32782,
    ID_FILE_SAVE_RECOVERED = 32787,
};
