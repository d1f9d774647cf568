#pragma once

#include <QtGlobal>

// Shows the busy cursor while it lives, for work long enough that the window would otherwise
// seem frozen; restores the cursor however the work ends.
class BusyCursor
{
public:
    // Texts from about this many UTF-16 units on take long to convert, paste or lay out.
    static constexpr qsizetype kLongTextUnits = 200'000;

    explicit BusyCursor(bool workIsLong);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    static bool isLong(qsizetype textUnits) { return textUnits >= kLongTextUnits; }

private:
    bool m_shown;
};
