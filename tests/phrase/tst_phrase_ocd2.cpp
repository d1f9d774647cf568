// .ocd2 dictionaries read by the trie reader of our own: the same keys and ids as the marisa
// library finds in what it wrote (every standard dictionary, and tries of every shape marisa
// builds), and damage anywhere in a file never crashes it: each one-byte edit of a small
// dictionary loads sound entries or fails with an error that names the file. The named edits
// below each crash the marisa library's own reader.

#include "ConfigurationError.h"
#include "EmbeddedConfigurations.h"
#include "MarisaDictionaryReader.h"
#include "MarisaTrie.h"
#include "Ocd2Writer.h"
#include "PhraseTesting.h"
#include "TextDictionaryReader.h"

#include <marisa.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstring>
#include <map>

using namespace morvelle;
using namespace morvelle::phrase;

Q_DECLARE_METATYPE(std::vector<LexiconEntry>)

namespace
{

constexpr qsizetype kOcd2Header = 19; // "OPENCC_MARISA_0.2.5"

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

using KeysById = std::map<std::size_t, QByteArray>;

// What the marisa library finds in a trie.
KeysById marisaKeys(QByteArrayView trie)
{
    std::vector<std::uint64_t> aligned((std::size_t(trie.size()) + 7) / 8);
    std::memcpy(aligned.data(), trie.data(), std::size_t(trie.size()));
    marisa::Trie marisaTrie;
    marisaTrie.map(aligned.data(), std::size_t(trie.size()));
    marisa::Agent agent;
    agent.set_query("");
    KeysById keys;
    while (marisaTrie.predictive_search(agent))
        keys[agent.key().id()] = QByteArray(agent.key().ptr(), qsizetype(agent.key().length()));
    return keys;
}

// What the reader of our own finds, checked to come in the order of the keys' bytes.
KeysById ourKeys(QByteArrayView trie, QString &fault)
{
    KeysById keys;
    QByteArray previous;
    bool first = true;
    MarisaTrie(trie).forEachKey(
        [&](QByteArrayView key, std::size_t id) {
            if (!first && !(previous < key))
                fault = QStringLiteral("keys out of order at id %1").arg(id);
            if (!keys.emplace(id, key.toByteArray()).second)
                fault = QStringLiteral("id %1 twice").arg(id);
            previous = key.toByteArray();
            first = false;
        },
        0xFFFF, qsizetype(1) << 30);
    return keys;
}

using KeysInOrder = std::vector<std::pair<QByteArray, std::size_t>>;

// The keys of a trie walked whole, or part after part as threads walk a large one.
KeysInOrder keysInOrder(const MarisaTrie &trie, std::size_t parts)
{
    KeysInOrder keys;
    const auto take = [&keys](QByteArrayView key, std::size_t id) {
        keys.emplace_back(key.toByteArray(), id);
    };
    if (parts == 0) {
        trie.forEachKey(take, 0xFFFF, qsizetype(1) << 30);
        return keys;
    }
    std::atomic<qsizetype> keyBytes = 0;
    for (const MarisaTrie::KeyPart &part : trie.keyParts(parts, 0xFFFF))
        trie.forEachKeyOf(part, take, 0xFFFF, qsizetype(1) << 30, keyBytes);
    return keys;
}

// Keys of two to four of `characters` CJK characters, each with one or two values.
std::vector<LexiconEntry> generatedEntries(int count, int characters)
{
    std::map<QByteArray, std::vector<QByteArray>> entries;
    std::uint32_t state = 23;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    const auto text = [&](int length) {
        QString word;
        for (int k = 0; k < length; ++k)
            word += QChar(char16_t(0x4E00 + next(std::uint32_t(characters))));
        return word.toUtf8();
    };
    while (int(entries.size()) < count) {
        const int length = 2 + int(next(3));
        std::vector<QByteArray> values{text(length)};
        if (next(4) == 0)
            values.push_back(text(length));
        entries.emplace(text(length), values);
    }
    std::vector<LexiconEntry> sorted;
    for (auto &[key, values] : entries)
        sorted.push_back({key, values});
    return sorted;
}

std::vector<LexiconEntry> entriesOf(const QByteArray &text)
{
    return readTextDictionary(text, QStringLiteral("keys.txt")).entries();
}

// Keys whose tails are long and shared, so that marisa links labels into further tries.
QByteArray linkedKeys()
{
    QByteArray text;
    for (int k = 0; k < 300; ++k)
        text += QByteArray::number(k * 7919 % 1000) + "-suffix-shared-by-many-" +
                QByteArray::number(k % 13) + "\tv\n";
    return text;
}

QString edited(const QByteArray &bytes, qsizetype at, uchar value, QByteArray &edit)
{
    edit = bytes;
    edit[at] = char(value);
    try {
        const Lexicon lexicon = readMarisaDictionary(edit, QStringLiteral("edits.ocd2"));
        for (qsizetype k = 0; k < lexicon.size(); ++k) {
            if (const QString fault = Lexicon::faultIn(lexicon.entry(k)); !fault.isEmpty())
                return QStringLiteral("loaded a faulty entry: ") + fault;
            if (k > 0 && !(lexicon.key(k - 1) < lexicon.key(k)))
                return QStringLiteral("keys out of order");
        }
        return {};
    } catch (const ConfigurationError &error) {
        if (error.fileName() != u"edits.ocd2" || error.reason().isEmpty())
            return QStringLiteral("an error that does not name the file: ") + error.message();
        return QStringLiteral("refused: ") + error.reason();
    }
}

} // namespace

class TestPhraseOcd2 : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatMarisaWrote_data()
    {
        QTest::addColumn<QByteArray>("trie");
        const QDir standard(embeddedDictionaryFolder());
        const QStringList names = standard.entryList({QStringLiteral("*.ocd2")}, QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name))
                << readFile(standard.filePath(name)).sliced(kOcd2Header);
        const QByteArray fixture = phrase_testing::readFixture(QStringLiteral("edits.txt"));
        const struct {
            const char *name;
            int flags;
            QByteArray keys;
        } shapes[] = {
            {"one trie and a tail", 1, fixture},
            {"three tries, linked", 3, linkedKeys()},
            {"five tries, linked", 5, linkedKeys()},
            {"label order", 3 | MARISA_LABEL_ORDER, linkedKeys()},
            {"weight order, tiny cache", 2 | MARISA_WEIGHT_ORDER | MARISA_TINY_CACHE, linkedKeys()},
            {"a binary tail (NUL in keys)", MARISA_BINARY_TAIL,
             QByteArray("a\0b-long-tail\tv\nc\0d-long-tail\tv\n", 32)},
        };
        for (const auto &shape : shapes) {
            std::vector<LexiconEntry> entries;
            for (const QByteArray &line : shape.keys.split('\n')) {
                if (!line.isEmpty())
                    entries.push_back({line.first(line.indexOf('\t')), {"v"}});
            }
            const Ocd2 ocd2 = writeOcd2(entries, shape.flags);
            QTest::newRow(shape.name) << ocd2.bytes.sliced(kOcd2Header);
        }
    }

    void readsWhatMarisaWrote()
    {
        QFETCH(QByteArray, trie);
        QString fault;
        const KeysById ours = ourKeys(trie, fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(!ours.empty());
        QVERIFY(ours == marisaKeys(trie));
        // Walked in parts, the keys come the same, in the same order.
        const MarisaTrie read(trie);
        const KeysInOrder whole = keysInOrder(read, 0);
        for (const std::size_t parts : {1, 2, 16, 1000})
            QVERIFY2(keysInOrder(read, parts) == whole, qPrintable(QString::number(parts)));
    }

    // A dictionary large enough to be read by several threads (when there are several cores)
    // reads as it was written.
    void readsALargeDictionaryInParts()
    {
        const std::vector<LexiconEntry> entries = generatedEntries(70000, 600);
        const Lexicon read =
            readMarisaDictionary(writeOcd2(entries).bytes, QStringLiteral("large.ocd2"));
        QCOMPARE(read.size(), qsizetype(entries.size()));
        for (qsizetype k = 0; k < read.size(); ++k) {
            const LexiconEntry entry = read.entry(k);
            if (entry.key != entries[std::size_t(k)].key ||
                entry.values != entries[std::size_t(k)].values)
                QFAIL(qPrintable(QStringLiteral("entry %1 differs").arg(k)));
        }
    }

    // The fixture's entries come back as the text dictionary it was written from has them.
    void readsTheFixtureWhole()
    {
        const Lexicon read = readMarisaDictionary(phrase_testing::readFixture("edits.ocd2"),
                                                  QStringLiteral("edits.ocd2"));
        const Lexicon written(entriesOf(phrase_testing::readFixture("edits.txt")));
        QCOMPARE(read.size(), written.size());
        for (qsizetype k = 0; k < read.size(); ++k) {
            QCOMPARE(read.key(k), written.key(k));
            QCOMPARE(read.entry(k).values, written.entry(k).values);
        }
    }

    // The reader checks the text of all entries at once and, when that fails, reads them
    // again one by one: the message is the first fault's in the order of the keys, and text
    // that is only sound run together is no excuse.
    void faultyEntryIsNamed_data()
    {
        QTest::addColumn<std::vector<LexiconEntry>>("entries");
        QTest::addColumn<QString>("reason");
        const auto row = [](const char *name, std::vector<LexiconEntry> entries,
                            const char *reason) {
            QTest::newRow(name) << entries << QString::fromUtf8(reason);
        };
        // "x" "\xE4" "\xB8\xADy" "z" run together is "x中yz".
        row("a value cut inside a character, the next key its rest",
            {{"x", {"\xE4"}}, {"\xB8\xADy", {"z"}}}, "key \"x\": value is not valid UTF-8");
        row("a key that begins inside a character", {{"a", {"\xE4\xB8"}}, {"\xAD", {"b"}}},
            "key \"a\": value is not valid UTF-8");
        row("a key without values", {{"a", {"b"}}, {"c", {}}}, "key \"c\" has no value");
        row("a key with a NUL", {{QByteArray("a\0b", 3), {"c"}}, {"d", {"\xFF"}}},
            "key contains a NUL byte");
        row("an invalid key before an invalid value", {{"a\xFF", {"b"}}, {"c", {"\xFF"}}},
            "key is not valid UTF-8");
        row("an invalid value before an invalid key", {{"a", {"b", "\xC3"}}, {"c\xFF", {"d"}}},
            "key \"a\": value is not valid UTF-8");
    }

    void faultyEntryIsNamed()
    {
        QFETCH(std::vector<LexiconEntry>, entries);
        QFETCH(QString, reason);
        try {
            readMarisaDictionary(writeOcd2(entries).bytes, QStringLiteral("d.ocd2"));
            QFAIL("loaded");
        } catch (const ConfigurationError &error) {
            QCOMPARE(error.fileName(), QStringLiteral("d.ocd2"));
            QCOMPARE(error.reason(), reason);
        }
    }

    void damagedTrieIsRefused_data()
    {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("outcome"); // the start of edited()'s answer
        const auto row = [](const char *name, qsizetype at, int value, const char *outcome) {
            QTest::newRow(name) << at << value << QString::fromUtf8(outcome);
        };
        row("LOUDS of the keys' trie", 51, 0xFF, "refused: damaged .ocd2 trie: ");
        row("link flags of the keys' trie", 211, 0xFF, "refused: damaged .ocd2 trie: ");
        row("labels of the keys' trie", 288, 0xFF, "refused: ");
        row("LOUDS of the second trie", 403, 0x00, "refused: damaged .ocd2 trie: ");
        row("link flags of the second trie", 523, 0xFF, "refused: damaged .ocd2 trie: ");
        row("labels of the second trie", 600, 0xFF, "refused: ");
        row("LOUDS of the third trie", 715, 0x00, "refused: damaged .ocd2 trie: ");
        // marisa reads these indexes and the cache, which are only its shortcuts; the keys are
        // whole without them, and so is what loads.
        row("rank index of the LOUDS", 68, 0xFF, "");
        row("select index of the LOUDS", 101, 0xFF, "");
        row("cache of the keys' trie", 1155, 0x01, "");
    }

    void damagedTrieIsRefused()
    {
        QFETCH(qsizetype, at);
        QFETCH(int, value);
        QFETCH(QString, outcome);
        QByteArray edit;
        const QString found =
            edited(phrase_testing::readFixture("edits.ocd2"), at, uchar(value), edit);
        QVERIFY2(outcome.isEmpty() ? found.isEmpty() : found.startsWith(outcome),
                 qPrintable(found));
    }

    // Every byte of the fixture set to each of a few values: under the sanitizers, any read out
    // of bounds fails the run.
    void everyOneByteEditLoadsOrFails()
    {
        const QByteArray original = phrase_testing::readFixture("edits.ocd2");
        QByteArray edit;
        int refused = 0;
        for (qsizetype at = 0; at < original.size(); ++at) {
            for (const int value : {0x00, 0x01, 0x7F, 0xFF, uchar(original[at]) ^ 0x80}) {
                const QString found = edited(original, at, uchar(value), edit);
                QVERIFY2(found.isEmpty() || found.startsWith(u"refused: "),
                         qPrintable(QStringLiteral("byte %1 set to %2: %3")
                                        .arg(at)
                                        .arg(value, 2, 16, QLatin1Char('0'))
                                        .arg(found)));
                refused += found.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestPhraseOcd2)
#include "tst_phrase_ocd2.moc"
