#pragma once

// Hands the page host the factories of the pages built outside the shell (the drive page, the
// found-files page, the recovery page) and installs the Save command.
// Runs once at start-up, before the main window is built.
void RegisterPages();
