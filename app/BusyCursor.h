#pragma once

#include <QtGlobal>

// Shows the busy cursor while it lives, for work long enough that the window would otherwise
// seem frozen; restores the cursor however the work ends. Clicks and keys given while it lived are
// dropped when it ends, not carried out then: a click on a window that seemed frozen must not
// start the same long work again (five quick clicks, five conversions of 50 MB).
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
    static int s_depth; // only the outermost one drops the input
};
