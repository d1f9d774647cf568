#include "StrUtf8.h"

#include "Shares.h"
#include "StrPath.h"
#include "UnitUtf8Decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

using morvelle::UnitUtf8Decoder;

namespace
{

// A surrogate in a two-byte str stands alone (a pair would have made it a four-byte str), yet a
// UTF-16 decoder would join two of them: they are found first. In blocks the compiler can
// widen.
bool hasSurrogate(const Py_UCS2 *units, std::size_t count)
{
    constexpr std::size_t kBlock = 32;
    std::size_t at = 0;
    for (; at + kBlock <= count; at += kBlock) {
        unsigned found = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            found |= unsigned((units[at + k] & 0xF800) == 0xD800);
        if (found)
            return true;
    }
    for (; at < count; ++at)
        if ((units[at] & 0xF800) == 0xD800)
            return true;
    return false;
}

// Decodes units [begin, end) of the str with `decoder`; nullopt where a unit has no UTF-8.
std::optional<QByteArrayView> decodeUnits(UnitUtf8Decoder &decoder, int kind, const void *units,
                                          std::size_t begin, std::size_t end)
{
    const char *bytes = static_cast<const char *>(units) + begin * std::size_t(kind);
    const auto size = qsizetype((end - begin) * std::size_t(kind));
    if (kind == PyUnicode_2BYTE_KIND &&
        hasSurrogate(static_cast<const Py_UCS2 *>(units) + begin, end - begin))
        return std::nullopt;
    const UnitUtf8Decoder::Decoded decoded = decoder.decode(QByteArrayView(bytes, size), true);
    if (decoded.stoppedAt >= 0 || decoded.errorAt >= 0)
        return std::nullopt;
    return decoded.utf8;
}

// Each thread's decoder of each kind, kept for its next call (see kKeptMaximum).
struct KeptDecoders {
    UnitUtf8Decoder twoByte{unitEncoding(PyUnicode_2BYTE_KIND)};
    UnitUtf8Decoder fourByte{unitEncoding(PyUnicode_4BYTE_KIND)};

    UnitUtf8Decoder &of(int kind) { return kind == PyUnicode_2BYTE_KIND ? twoByte : fourByte; }
};
thread_local std::optional<KeptDecoders> keptDecoders;

} // namespace

StrUtf8::StrUtf8(PyObject *text, int threads) : m_text(text), m_threads(threads)
{
    if (PyUnicode_READY(text) < 0) // a str of the old C interface's making
        return;
    const int kind = PyUnicode_KIND(text);
    const auto count = std::size_t(PyUnicode_GET_LENGTH(text));
    const bool decodeHere = kind != PyUnicode_1BYTE_KIND && count >= kTranscodedMinimum &&
                            !reinterpret_cast<PyCompactUnicodeObject *>(text)->utf8 &&
                            !plainStrPath();
    if (!decodeHere) {
        encodeByPython();
        return;
    }
    m_kind = kind;
    m_units = PyUnicode_DATA(text);
    m_count = count;
}

StrUtf8::~StrUtf8()
{
    if (m_units && m_size > kKeptMaximum)
        keptDecoders.reset();
}

bool StrUtf8::decode() noexcept
try {
    if (m_threads > 1 && m_count >= kSharedCharacters)
        return decodeShares();
    if (!keptDecoders)
        keptDecoders.emplace();
    const std::optional<QByteArrayView> utf8 =
        decodeUnits(keptDecoders->of(m_kind), m_kind, m_units, 0, m_count);
    if (!utf8)
        return false;
    m_data = utf8->data();
    m_size = std::size_t(utf8->size());
    return true;
} catch (...) { // no memory, or no thread to be had: CPython's encoder then
    return false;
}

// Each share decoded on a thread of its own, then copied to its place in one buffer.
bool StrUtf8::decodeShares()
{
    const std::vector<std::size_t> starts = equalShares(m_count, m_threads);
    std::vector<std::optional<UnitUtf8Decoder>> decoders(static_cast<std::size_t>(m_threads));
    std::vector<std::optional<QByteArrayView>> pieces(static_cast<std::size_t>(m_threads));
    onThreads(m_threads, [&](int k) {
        const auto share = std::size_t(k);
        decoders[share].emplace(unitEncoding(m_kind));
        pieces[share] =
            decodeUnits(*decoders[share], m_kind, m_units, starts[share], starts[share + 1]);
    });
    std::vector<std::size_t> offsets{0};
    for (const std::optional<QByteArrayView> &piece : pieces) {
        if (!piece)
            return false;
        offsets.push_back(offsets.back() + std::size_t(piece->size()));
    }
    m_joined = std::make_unique_for_overwrite<char[]>(offsets.back() + 1);
    onThreads(m_threads, [&](int k) {
        const QByteArrayView piece = *pieces[std::size_t(k)];
        std::memcpy(m_joined.get() + offsets[std::size_t(k)], piece.data(),
                    std::size_t(piece.size()));
    });
    m_joined[offsets.back()] = '\0';
    m_data = m_joined.get();
    m_size = offsets.back();
    return true;
}

bool StrUtf8::encodeByPython()
{
    Py_ssize_t size = 0;
    m_data = PyUnicode_AsUTF8AndSize(m_text, &size);
    m_size = std::size_t(size);
    m_units = nullptr;
    return m_data != nullptr;
}
