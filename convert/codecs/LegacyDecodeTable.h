#pragma once

#include "Encoding.h"

#include <QtGlobal>
#include <array>
#include <mutex>
#include <optional>
#include <vector>

namespace morvelle
{

// How GBK, GB18030 or Big5 bytes decode, learnt once from Qt's own decoder, so that reading them
// here agrees with Qt by construction. Every character has a number, its key: a single byte is
// its own key (ASCII and the few bytes above it that Qt maps alone, such as GBK's 80 for the euro
// sign); a lead byte (81–FE) and a trail byte 40–FE come next; GB18030's four-byte characters of
// the Basic Multilingual Plane last. Keys that Qt rejects decode to nothing. GB18030's
// supplementary characters need no key: their four bytes give them by arithmetic.
class LegacyDecodeTable
{
public:
    enum class ByteKind : uchar {
        Single,  // a character of its own
        Lead,    // the start of a longer character
        Invalid, // never valid where a character starts
    };

    static constexpr qsizetype kFirstTrail = 0x40;
    static constexpr qsizetype kTrailCount = 0xFF - kFirstTrail; // 40 to FE
    static constexpr qsizetype kPairKeys = 126 * kTrailCount;

    // Whether the encoding is GBK, GB18030 or Big5.
    static bool covers(Encoding::Family family)
    {
        return family == Encoding::Family::Gbk || family == Encoding::Family::Gb18030 ||
               family == Encoding::Family::Big5;
    }
    // The table of GBK, GB18030 or Big5, built on first use; any other family throws
    // std::invalid_argument.
    static const LegacyDecodeTable &of(Encoding::Family family);

    static constexpr qsizetype pairKey(uchar lead, uchar trail)
    {
        return 256 + (lead - 0x81) * kTrailCount + (trail - kFirstTrail);
    }
    static qsizetype fourByteKey(qint32 bmpIndex) { return 256 + kPairKeys + bmpIndex; }

    Encoding::Family family() const { return m_family; }
    bool hasFourByteForm() const { return m_family == Encoding::Family::Gb18030; }
    qsizetype keyCount() const { return qsizetype(m_units.size()); }
    ByteKind kindOf(uchar byte) const { return m_kinds[byte]; }
    // The character of a key, or nothing for a sequence Qt rejects.
    std::optional<char16_t> unitOf(qsizetype key) const
    {
        if (key >= fourByteKey(0) && hasFourByteForm())
            std::call_once(m_fourByteFormsLearnt, [this] { learnFourByteForms(); });
        const char16_t unit = m_units[size_t(key)];
        return unit != 0 || key == 0 ? std::optional<char16_t>(unit) : std::nullopt;
    }

    // One character of bytes already known to be valid and complete: its key (-1 for a
    // supplementary character) and its length.
    struct Character {
        qsizetype key;
        int length;
    };
    Character characterAt(const uchar *bytes) const;

private:
    explicit LegacyDecodeTable(const Encoding &encoding);
    void learnSingleBytes(const QByteArray &name);
    void learnPairs(const QByteArray &name);
    // On first use: most text has no four-byte form, and they are the most costly to learn.
    void learnFourByteForms() const;

    Encoding::Family m_family;
    QByteArray m_qtName;
    std::array<ByteKind, 256> m_kinds{};
    // By key; 0: none (but for key 0, the byte 00). GB18030's four-byte forms are filled once,
    // at their first lookup.
    mutable std::vector<char16_t> m_units;
    mutable std::once_flag m_fourByteFormsLearnt;
};

} // namespace morvelle
