#pragma once

// Command ids of the main menu; the banner's picture buttons carry the same ids.
enum CommandId : int {
    ID_HELP_MANUAL = 32771,
    ID_FILE_BACK = 32781,
    ID_FILE_NEXT = 32782,
    ID_HELP_OPEN_RECOVERED_FOLDER = 32783,
    ID_HELP_IMPORT_RECOVERED_FILE = 32784,
    ID_FILE_SAVE_RECOVERED = 32787,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};
