/*
 * Packs a converted text, its marks and their candidate strings into a single heap block for a C
 * caller. The candidates are turned into UTF-8 first, then all parts are measured, and one
 * allocation is filled from front to back. Measuring and filling walk the same lists in the same
 * order, so a change to what one of them counts must be made in the other too, or the writes run
 * past the block.
 */
#include "MarkedTextBlock.h"

#include "ReturnedBlock.h"

#include <cstring>
#include <new>

namespace morvelle::library
{

namespace
{

// The block, in order: the morvelle_marked_text, the marks, every mark's candidate pointers,
// then the candidates' bytes and the text, each NUL-terminated.
struct Layout {
    std::size_t marksAt = 0;
    std::size_t pointersAt = 0;
    std::size_t bytesAt = 0;
    std::size_t size = 0;
};

Layout layoutFor(const QByteArray &text, const std::vector<QList<QByteArray>> &candidates)
{
    std::size_t pointerCount = 0;
    // Every string counts one byte more for its NUL: the text "ab" with the candidates "x" and
    // "yz" takes 3 + 2 + 3 = 8 bytes.
    std::size_t byteCount = static_cast<std::size_t>(text.size()) + 1;
    for (const QList<QByteArray> &list : candidates) {
        pointerCount += static_cast<std::size_t>(list.size());
        for (const QByteArray &candidate : list)
            byteCount += static_cast<std::size_t>(candidate.size()) + 1;
    }
    Layout layout;
    layout.marksAt = sizeof(morvelle_marked_text);
    layout.pointersAt = layout.marksAt + candidates.size() * sizeof(morvelle_mark);
    // The bytes come last because chars need no alignment, while the pointers before them do.
    layout.bytesAt = layout.pointersAt + pointerCount * sizeof(const char *);
    layout.size = layout.bytesAt + byteCount;
    return layout;
}

// Copies `bytes` and a NUL to `at`; returns where the next string goes.
char *copyString(char *at, const QByteArray &bytes)
{
    std::memcpy(at, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    at[bytes.size()] = '\0';
    return at + bytes.size() + 1;
}

} // namespace

morvelle_marked_text *makeMarkedTextBlock(const QByteArray &text,
                                          const std::vector<MarkedSpan> &marks)
{
    std::vector<QList<QByteArray>> candidates;
    candidates.reserve(marks.size());
    for (const MarkedSpan &mark : marks) {
        QList<QByteArray> list;
        for (const QString &candidate : mark.candidates)
            list.append(candidate.toUtf8());
        candidates.push_back(std::move(list));
    }
    const Layout layout = layoutFor(text, candidates);
    auto *base = static_cast<unsigned char *>(allocateBlock(layout.size));
    if (!base)
        throw std::bad_alloc();

    auto *result = reinterpret_cast<morvelle_marked_text *>(base);
    auto *markArray = reinterpret_cast<morvelle_mark *>(base + layout.marksAt);
    auto *pointers = reinterpret_cast<const char **>(base + layout.pointersAt);
    char *bytes = reinterpret_cast<char *>(base + layout.bytesAt);
    for (std::size_t k = 0; k < marks.size(); ++k) {
        // `pointers` still stands at this mark's first candidate here; the loop below moves it on.
        // A mark without candidates gets a count of 0, and its pointer leads to nothing of its
        // own.
        markArray[k] = {static_cast<std::size_t>(marks[k].offset),
                        static_cast<std::size_t>(marks[k].length),
                        static_cast<std::size_t>(candidates[k].size()), pointers};
        for (const QByteArray &candidate : candidates[k]) {
            *pointers++ = bytes;
            bytes = copyString(bytes, candidate);
        }
    }
    *result = {bytes, static_cast<std::size_t>(text.size()), markArray, marks.size()};
    // The loop left `bytes` just after the last candidate, where the room kept for the text
    // begins.
    copyString(bytes, text);
    return result;
}

} // namespace morvelle::library
