#pragma once

#include <QStringView>
#include <array>
#include <memory>

namespace morvelle
{

// One replacement per UTF-16 code unit; units that are no key map to themselves.
// Immutable once built and cheap to copy (the array is shared).
class ConversionTable
{
public:
    // Expects validated dictionary text. Where a key has several entries, the first decides.
    static ConversionTable fromDictionaryText(QStringView text);

    char16_t operator[](char16_t unit) const { return (*m_units)[unit]; }
    const char16_t *data() const { return m_units->data(); }

private:
    using Units = std::array<char16_t, 0x10000>;
    explicit ConversionTable(std::shared_ptr<const Units> units) : m_units(std::move(units)) {}

    std::shared_ptr<const Units> m_units;
};

} // namespace morvelle
