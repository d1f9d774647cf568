/*
 * Writes entries as .ocd2 bytes: the marisa library builds the trie of keys, and the counts and
 * values follow in the order of the ids it gave them, with the numbers written here low byte
 * first.
 */
#include "Ocd2Writer.h"

#include <marisa.h>
#include <marisa/iostream.h>

#include <sstream>

namespace morvelle
{

Ocd2 writeOcd2(const std::vector<phrase::LexiconEntry> &entries, int marisaFlags)
{
    marisa::Keyset keyset;
    for (const phrase::LexiconEntry &entry : entries)
        keyset.push_back(entry.key.constData(), std::size_t(entry.key.size()));
    marisa::Trie trie;
    trie.build(keyset, marisaFlags);
    std::ostringstream trieBytes;
    marisa::write(trieBytes, trie);
    std::vector<const phrase::LexiconEntry *> byId(entries.size());
    // build() has put each key's id into the keyset, which need not follow the order of the
    // entries. Keys must be unique: two alike share an id, which would leave a null slot for the
    // loop below.
    for (std::size_t k = 0; k < keyset.size(); ++k)
        byId[keyset[k].id()] = &entries[k];
    QByteArray pool;
    QByteArray counts;
    const auto put16 = [&counts](std::size_t value) {
        // Holds 16 bits at most: 300 becomes 2C 01.
        counts.append(char(value & 0xFF)).append(char(value >> 8));
    };
    for (const phrase::LexiconEntry *entry : byId) {
        put16(entry->values.size());
        for (const QByteArray &value : entry->values) {
            pool += value + '\0';
            put16(std::size_t(value.size()) + 1);
        }
    }
    QByteArray bytes = "OPENCC_MARISA_0.2.5";
    bytes += QByteArray::fromStdString(trieBytes.str());
    const qsizetype valuesStart = bytes.size();
    const auto put32 = [&bytes](std::size_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xFF));
    };
    put32(entries.size());
    put32(std::size_t(pool.size()));
    return {bytes + pool + counts, valuesStart};
}

} // namespace morvelle
