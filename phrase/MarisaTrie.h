#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace morvelle::phrase
{

// The bytes are not a marisa trie this reader can trust; the message says where they fail.
class MarisaFormatError : public std::runtime_error
{
public:
    explicit MarisaFormatError(const QString &reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromStdString(what()); }
};

// The keys of a marisa trie (the format of marisa-trie 0.2, as .ocd2 dictionaries hold it),
// read from its bytes by a reader of our own rather than by the marisa library, which maps the
// bytes and follows their offsets without a check: a damaged file makes it read out of bounds.
// Here every size, offset, index and link is checked before it is used, the bit vectors are
// walked to rebuild what the file's own rank and select indexes claim (which are never read), a
// LOUDS whose nodes do not form one tree is refused, and every walk ends: downwards over a tree,
// upwards to ever smaller node ids, into at most kMostTries levels of tries. Integers are read
// as little-endian bytes, so the reader also works where the processor is big-endian.
class MarisaTrie
{
public:
    // marisa's own limit on the levels of tries.
    static constexpr int kMostTries = 127;

    // Reads the trie at the start of `bytes` (which must outlive this object). Throws
    // MarisaFormatError.
    explicit MarisaTrie(QByteArrayView bytes);
    ~MarisaTrie();
    MarisaTrie(const MarisaTrie &) = delete;
    MarisaTrie &operator=(const MarisaTrie &) = delete;

    // How many bytes of `bytes` the trie takes.
    qsizetype size() const { return m_size; }
    std::size_t keyCount() const;

    // Calls `take` with every key and its id (0 .. keyCount() - 1), in the order of the keys'
    // bytes. A key longer than `longestKey` bytes, or more key text in all than `mostKeyBytes`,
    // is a MarisaFormatError: a damaged trie must not make the caller hold without end.
    void forEachKey(const std::function<void(QByteArrayView key, std::size_t id)> &take,
                    qsizetype longestKey, qsizetype mostKeyBytes) const;

    // The keys in parts, for several threads to walk a large trie: the parts' keys one part
    // after another are forEachKey()'s. A part is the keys below a node of the trie, or the key
    // at a node above them; there are `wanted` parts or more, unless the trie's top is small.
    struct KeyPart {
        std::uint32_t node;
        QByteArray text; // of the key down to the node
        bool below;      // the keys below it as well as its own
    };
    std::vector<KeyPart> keyParts(std::size_t wanted, qsizetype longestKey) const;
    // forEachKey() over one part's keys; `keyBytes` counts the key text of all the parts
    // walked with it, for `mostKeyBytes`.
    void forEachKeyOf(const KeyPart &part,
                      const std::function<void(QByteArrayView key, std::size_t id)> &take,
                      qsizetype longestKey, qsizetype mostKeyBytes,
                      std::atomic<qsizetype> &keyBytes) const;

private:
    struct Level;
    struct Tail;
    class Walk;
    std::vector<std::unique_ptr<Level>> m_levels; // the keys' trie, then each next trie
    std::unique_ptr<Tail> m_tail;                 // of the last level
    qsizetype m_size = 0;
};

} // namespace morvelle::phrase
