#pragma once

#include "StageTable.h"
#include "UnitBuffer.h"
#include "Utf8Lead.h"
#include "Utf8Validation.h"

#include <cstring>

namespace morvelle::phrase
{

// How the walkers read characters and write values in each encoding the converter takes. The
// text they read is always well formed: UTF-8 is validated before it gets here, and UTF-16 may
// hold unpaired surrogates, each read as a character of its own.
struct Utf8Codec {
    using Unit = char;

    struct Character {
        char32_t codePoint;
        int length;
    };

    Q_ALWAYS_INLINE static Character decode(const Unit *text, const Unit * /*end*/)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        const unsigned char lead = bytes[0];
        if (lead < 0x80)
            return {lead, 1};
        if (lead < 0xE0)
            return {char32_t(((lead & 0x1F) << 6) | (bytes[1] & 0x3F)), 2};
        if (lead < 0xF0)
            return {char32_t(((lead & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F)),
                    3};
        return {char32_t(((lead & 0x07) << 18) | ((bytes[1] & 0x3F) << 12) |
                         ((bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F)),
                4};
    }

    // The length of a character's UTF-8 bytes.
    static int lengthOf(char32_t codePoint)
    {
        return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    }

    // Whether a valid character starts at `at` and ends by `end`.
    static bool isWholeCharacter(const Unit *at, const Unit *end);

    // The start of the character that ends at `at`, which is after `begin`.
    static const Unit *previousStart(const Unit *begin, const Unit *at)
    {
        do
            --at;
        while (at > begin && (static_cast<unsigned char>(*at) & 0xC0) == 0x80);
        return at;
    }

    static qsizetype keyLength(const format::Entry &entry) { return entry.keyUtf8Length; }

    static qsizetype keyLength(const StageTable &stage, const format::Node &node)
    {
        if (node.flags & format::kLongEntry) [[unlikely]]
            return stage.entry(node.entry).keyUtf8Length;
        return node.keyUtf8Length;
    }

    template <typename Out>
    static void appendValue(const StageTable &stage, const format::Value &value, Out &out)
    {
        out.append(stage.utf8(value), value.utf8Length);
    }

    // The UTF-8 value a node chose: in the node itself, in the pool, or (kLongEntry) in the
    // entry. Valid as long as `node` is.
    static QByteArrayView chosenValue(const StageTable &stage, const format::Node &node)
    {
        if (node.flags & format::kInlineValue)
            return {reinterpret_cast<const char *>(&node.value), node.valueUtf8Length};
        if (!(node.flags & format::kLongEntry))
            return {stage.utf8Pool() + node.value, node.valueUtf8Length};
        const format::Value value = stage.entry(node.entry).value;
        return {stage.utf8(value), value.utf8Length};
    }

    // The value a node chose, from the node itself when it is short: whole words are moved
    // (the buffer has room, the pool has slack after its end) and only its length is kept.
    template <typename Out>
    static void appendChosen(const StageTable &stage, const format::Node &node, Out &out)
    {
        if (node.flags & format::kInlineValue) {
            std::memcpy(out.tail(4), &node.value, 4);
            out.commit(node.valueUtf8Length);
            return;
        }
        const QByteArrayView value = chosenValue(stage, node);
        if (value.size() <= 16) {
            std::memcpy(out.tail(16), value.data(), 16);
            out.commit(value.size());
        } else {
            out.append(value.data(), value.size());
        }
    }
};

inline bool Utf8Codec::isWholeCharacter(const Unit *at, const Unit *end)
{
    const auto lead = static_cast<unsigned char>(*at);
    const qsizetype length = utf8::sequenceLength(lead);
    return length <= end - at && isValidUtf8(QByteArrayView(at, length));
}

struct Utf16Codec {
    using Unit = char16_t;

    struct Character {
        char32_t codePoint;
        int length;
    };

    // Reads a pair only when both halves are there: the caller never lets a walk read past the
    // end, so a high surrogate at the end counts alone.
    Q_ALWAYS_INLINE static Character decode(const Unit *text, const Unit *end)
    {
        const char16_t unit = text[0];
        if (unit >= 0xD800 && unit < 0xDC00 && text + 1 < end && text[1] >= 0xDC00 &&
            text[1] < 0xE000)
            return {char32_t(0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00)), 2};
        return {unit, 1};
    }

    static bool isWholeCharacter(const Unit *, const Unit *) { return true; }

    static const Unit *previousStart(const Unit *begin, const Unit *at)
    {
        --at;
        if (at > begin && at[0] >= 0xDC00 && at[0] < 0xE000 && at[-1] >= 0xD800 && at[-1] < 0xDC00)
            --at;
        return at;
    }

    static qsizetype keyLength(const format::Entry &entry) { return entry.keyUtf16Length; }

    static qsizetype keyLength(const StageTable &stage, const format::Node &node)
    {
        return stage.entry(node.entry).keyUtf16Length;
    }

    static void appendChosen(const StageTable &stage, const format::Node &node,
                             UnitBuffer<Unit> &out)
    {
        appendValue(stage, stage.entry(node.entry).value, out);
    }

    static void appendValue(const StageTable &stage, const format::Value &value,
                            UnitBuffer<Unit> &out)
    {
        if (value.utf16Length == 0)
            return; // an empty buffer has no storage to copy into
        Unit *tail = out.tail(value.utf16Length);
        std::memcpy(tail, stage.utf16Bytes(value), std::size_t(value.utf16Length) * 2);
        out.commit(value.utf16Length);
    }
};

} // namespace morvelle::phrase
