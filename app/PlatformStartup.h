#pragma once

// While the application object starts its window system plugin, Qt reports a missing display
// with many lines and an abort. Between these two calls the program instead prints one line
// that says what is missing and what to do, and exits with status 1.
void watchPlatformStartup();
void endPlatformStartupWatch();
