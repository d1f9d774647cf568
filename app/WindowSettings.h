#pragma once

#include <QString>

// What the window remembers across runs, in the user's settings of Quendrisol's Morvelle
// (QSettings: ~/.config/Quendrisol/Morvelle.conf on Linux). A value that is missing or no longer
// valid reads as the default, without a message.
struct WindowSettings {
    QString standard;      // the down conversion of the chosen standard
    bool showMarks = true; // whether the places to check are marked

    static WindowSettings load(const QString &defaultStandard);
    // Each writes its own value only, so that another window's other choice is not overwritten.
    // They return false when the settings could not be written.
    bool saveStandard() const;
    bool saveShowMarks() const;
};
