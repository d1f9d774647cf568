/*
 * Checks the embedded character dictionaries JF and FJ and how damaged ones are refused. A
 * dictionary's text is a run of three-character entries: the key, its replacement and a comma. The
 * tests load it afresh from the resource, take the shared instance, or pass in raw GBK bytes, and
 * entriesOf() cuts the decoded text up for comparison. Loading that fails is expected to throw
 * DictionaryError, whose message and dictionary name are checked as well.
 */
#include "CharacterDictionaries.h"
#include "DictionaryError.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace morvelle;

namespace
{

// Ties the sizes below together: 3753 entries of 3 characters are 11259 characters, and at 5 bytes
// each in GBK (two for a Chinese character, one for the comma) 18765 bytes.
constexpr qsizetype kEntries = 3753;

// The length should be a multiple of three. Otherwise mid() returns a shorter last entry, and
// swapped() would index past its end.
QStringList entriesOf(const QString &text)
{
    QStringList entries;
    for (qsizetype at = 0; at < text.size(); at += 3)
        entries.append(text.mid(at, 3));
    return entries;
}

// Exchanges key and replacement and leaves the comma last: "皑皚," becomes "皚皑,".
QString swapped(const QString &entry)
{
    const QChar units[] = {entry[1], entry[0], entry[2]};
    return QString(units, 3);
}

} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void embeddedShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("firstEntries");
        QTest::addColumn<QString>("eighthEntry");
        // The first three entries map characters to themselves and so read alike in both
        // dictionaries; the eighth is the one that tells the directions apart.
        QTest::newRow("JF") << "JF" << QStringList{"啊啊,", "阿阿,", "埃埃,"} << "皑皚,";
        QTest::newRow("FJ") << "FJ" << QStringList{"啊啊,", "阿阿,", "埃埃,"} << "皚皑,";
    }

    void embeddedShape()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, firstEntries);
        QFETCH(QString, eighthEntry);

        QFile resource(":/dat/" + name);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QCOMPARE(resource.size(), 18765);

        const CharacterDictionary dictionary = CharacterDictionary::fromResource(name);
        QCOMPARE(dictionary.name(), name);
        QCOMPARE(dictionary.text().size(), 11259);
        const QStringList entries = entriesOf(dictionary.text());
        QCOMPARE(entries.size(), kEntries);
        QCOMPARE(entries.mid(0, 3), firstEntries);
        QCOMPARE(entries.mid(kEntries - 3), (QStringList{"作作,", "坐坐,", "座座,"}));
        QCOMPARE(entries[7], eighthEntry);
    }

    void traditionalToSimplifiedIsSimplifiedToTraditionalSwapped()
    {
        const QStringList jf = entriesOf(CharacterDictionary::fromResource("JF").text());
        const QStringList fj = entriesOf(CharacterDictionary::fromResource("FJ").text());
        QCOMPARE(fj.size(), jf.size());
        // Order is compared as well as content. A key can stand twice in FJ, as 沈 does, and its
        // first entry decides the conversion.
        for (qsizetype i = 0; i < jf.size(); ++i)
            QCOMPARE(fj[i], swapped(jf[i]));
    }

    void simplifiedToTraditionalKeysAndOrder()
    {
        const QString text = CharacterDictionary::fromResource("JF").text();
        const QStringList entries = entriesOf(text);
        QSet<QChar> keys;
        qsizetype changed = 0;
        for (const QString &entry : entries) {
            QVERIFY2(!keys.contains(entry[0]), qPrintable("repeated key " + entry));
            keys.insert(entry[0]);
            // The comparison adds 1 for an entry that changes its character and 0 for one that
            // maps it to itself; with 1300 changes, 2453 entries map to themselves.
            changed += entry[0] != entry[1];
        }
        QCOMPARE(changed, 1300);
        QVERIFY(!keys.contains(u'妓'));
        QVERIFY(!keys.contains(u'恰'));

        // The block 桔..兢 stands between 爵 and 觉 instead of between 节 and 茎.
        const auto indexOfKey = [&](QChar key) {
            for (qsizetype i = 0; i < entries.size(); ++i)
                if (entries[i][0] == key)
                    return i;
            // An absent key gives -1. The explicit type matches that of i, since the lambda's
            // return type is deduced and both returns must agree.
            return qsizetype(-1);
        };
        QCOMPARE(indexOfKey(u'茎'), indexOfKey(u'节') + 1);
        QCOMPARE(indexOfKey(u'桔'), indexOfKey(u'爵') + 1);
        QCOMPARE(indexOfKey(u'觉'), indexOfKey(u'兢') + 1);
        // A distance of 39 between the first and last key makes a block of 40 entries.
        QCOMPARE(indexOfKey(u'兢') - indexOfKey(u'桔'), 39);
    }

    void sharedDictionaryLoadsOnce()
    {
        const CharacterDictionary &first = sharedCharacterDictionary("JF");
        // Equal addresses show that the second call returned the same object and did not load
        // another. The reference above matters: a copy would have an address of its own.
        QCOMPARE(&sharedCharacterDictionary("JF"), &first);
        QCOMPARE(first.name(), "JF");
        QCOMPARE(sharedCharacterDictionary("FJ").name(), "FJ");
        QCOMPARE(first.text(), CharacterDictionary::fromResource("JF").text());
    }

    void missingResource()
    {
        try {
            CharacterDictionary::fromResource("XX");
            // Reached only if nothing was thrown; without it, a load that succeeded would let the
            // test pass.
            QFAIL("a missing resource loaded");
        } catch (const DictionaryError &error) {
            QCOMPARE(error.message(), "Resource XX not found");
            QCOMPARE(error.dictionaryName(), "XX");
        }
    }

    void damagedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = QByteArray("\xb0\xa1\xb0\xa1,", 5); // 啊啊,
        // 0x7F cannot be the second byte of a GBK character, so decoding fails before entries
        // matter.
        QTest::newRow("not GBK") << QByteArray("\xb0\xa1\x81\x7f,") << "not valid GBK";
        QTest::newRow("truncated lead byte") << good + "\xb0"
                                             << "not valid GBK";
        QTest::newRow("empty") << QByteArray() << "no entries";
        // Valid GBK this time, but four characters do not divide into entries of three.
        QTest::newRow("partial entry") << good + QByteArray("\xb0\xa1") << "whole number";
        // Three characters, with a third 啊 where the comma belongs. Entries are numbered from 1 in
        // the message.
        QTest::newRow("comma missing") << QByteArray("\xb0\xa1\xb0\xa1\xb0\xa1") << "entry 1";
        QTest::newRow("plain key") << good + "ab,"
                                   << "entry 2";
        QTest::newRow("comma as replacement") << good + ",,,"
                                              << "entry 2";
        QTest::newRow("line break inside") << QByteArray("\xb0\xa1\n,", 4) << "entry 1";
    }

    void damagedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        try {
            CharacterDictionary::fromGbkBytes("JF", bytes);
            QFAIL("damaged bytes loaded");
        } catch (const DictionaryError &error) {
            // The message has to name the dictionary and also give the reason, so a failure for
            // some other cause does not pass as the expected one.
            QVERIFY2(error.message().startsWith("Dictionary JF is damaged"), error.what());
            QVERIFY2(error.message().contains(reason), error.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
