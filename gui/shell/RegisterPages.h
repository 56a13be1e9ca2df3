#pragma once

// Hands the page host the factories of the pages built outside the shell (the drive page
// (2, 2), the found-files page (2, 3), the recovery page (3, 5)) and installs the Save command.
// Runs once at start-up, before the main window is built.
void RegisterPages();
