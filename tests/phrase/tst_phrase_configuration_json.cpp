// A configuration's JSON read as the reference converter reads it: the first of keys given twice
// counts, whatever the key; groups nested a thousand deep load; comments, trailing commas and a
// byte order mark are taken; what is not JSON is refused with its line, and nesting past the
// reader's limit is named as such, not as a syntax error.

#include "ConfigurationError.h"
#include "ConfigurationLoader.h"
#include "PhraseTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace morvelle::phrase;

namespace
{

// {"type":"group","dicts":[ ... ]} around `inner`, `levels` times.
QByteArray nestedGroups(int levels, const QByteArray &inner)
{
    // Each group opens an object and an array, so `levels` groups add twice as many levels of
    // nesting: 1000 give 2000, under the limit of 4096, and 2100 give 4200, over it.
    return QByteArray(R"({"type":"group","dicts":[)").repeated(levels) + inner +
           QByteArray("]}").repeated(levels);
}

// The text before the dictionary is 31 bytes long and has no line break. The offsets pinned in
// refuses_data() count from there, so changing even a space here shifts them.
QByteArray chainOf(const QByteArray &dictionary)
{
    return R"({"conversion_chain": [{"dict": )" + dictionary + "}]}";
}

const QByteArray kA = R"({"type": "text", "file": "A.txt"})";

} // namespace

// Rows hold a JSON text and what should come of it. load() writes the JSON beside the small
// dictionaries and reports either a conversion or a fault, and Qt Test runs each test once per row
// of its _data() partner.
class TestPhraseConfigurationJson : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Returns an empty string on success and "line:reason" on a refusal, in which case `converted`
    // is left as it was. Each call overwrites the same c.json.
    QString load(const QByteArray &json, const QByteArray &text, QByteArray &converted) const
    {
        QFile file(m_folder.filePath(QStringLiteral("c.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            return QStringLiteral("cannot write c.json");
        // Closing flushes the buffered bytes, without which the loader could open an incomplete
        // file.
        file.close();
        try {
            converted = phrase_testing::convertUtf8(
                *loadConfigurationFile(m_folder.filePath(QStringLiteral("c.json")), {}), text);
        } catch (const ConfigurationError &error) {
            // The reason goes in last, so a percent sign followed by a digit in it is not taken
            // for a place marker.
            return QStringLiteral("%1:%2").arg(error.line()).arg(error.reason());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // A and B both map 头, so the letter in the output tells which of the two was loaded. C
        // maps 发 instead, which moves the change to the other character.
        for (const auto &[name, content] :
             {std::pair{"A.txt", "头\tA\n"}, {"B.txt", "头\tB\n"}, {"C.txt", "发\tC\n"}}) {
            QFile file(m_folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }

    void readsAsTheReference_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected"); // 头发 converted

        QTest::newRow("the first of two files")
            << chainOf(R"({"type": "text", "file": "A.txt", "file": "B.txt"})")
            << QByteArray("A发");
        QTest::newRow("the first of two types")
            << chainOf(R"({"type": "text", "type": "ocd2", "file": "A.txt"})") << QByteArray("A发");
        QTest::newRow("the first of two chains")
            << QByteArray(R"({"conversion_chain": [{"dict": {"type": "text", "file": "A.txt"}}],
                             "conversion_chain": [{"dict": {"type": "text", "file": "B.txt"}}]})")
            << QByteArray("A发");
        // The first dict is C here, so 头C proves it was used, while the second would give B发.
        QTest::newRow("the first of two dicts of a stage")
            << QByteArray(R"({"conversion_chain": [{"dict": {"type": "text", "file": "C.txt"},
                                                   "dict": {"type": "text", "file": "B.txt"}}]})")
            << QByteArray("头C");
        QTest::newRow("the first of two inline entries")
            << chainOf(R"({"type": "inline", "entries": {"头": "X", "头": "Y"}})")
            << QByteArray("X发");
        QTest::newRow("a thousand nested groups")
            << chainOf(nestedGroups(1000, kA)) << QByteArray("A发");
        QTest::newRow("comments, trailing commas and a byte order mark")
            << QByteArray("\xEF\xBB\xBF// mine\n{\"conversion_chain\": [/* one */ {\"dict\": "
                          "{\"type\": \"text\", \"file\": \"A.txt\",},},],}")
            << QByteArray("A发");
        QTest::newRow("escapes in a string")
            << chainOf(R"({"type": "text", "file": "\u0041\u002etxt"})") << QByteArray("A发");
    }

    void readsAsTheReference()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        QByteArray converted;
        const QString fault = load(json, "头发", converted);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(converted, expected);
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fault"); // line:reason, a part of it

        QTest::newRow("groups nested past the limit")
            << chainOf(nestedGroups(2100, kA))
            << QStringLiteral("1:nested too deeply (limit 4096 levels of arrays and objects)");
        // The backslash is byte 26 of the dictionary, and 31 + 26 = 57.
        QTest::newRow("a lone surrogate")
            << chainOf(R"({"type": "text", "file": "\ud800.txt"})")
            << QStringLiteral("1:JSON syntax error at offset 57: a lone surrogate");
        // 0xC3 must be followed by a continuation byte and "(" is none. The offset is that of
        // 0xC3, one past the A at 57.
        QTest::newRow("invalid UTF-8 in a string")
            << chainOf("{\"type\": \"text\", \"file\": \"A\xC3(.txt\"}")
            << QStringLiteral("1:JSON syntax error at offset 58: invalid UTF-8 in a string");
        QTest::newRow("a line break in a string")
            << QByteArray("{\"name\": \"a\nb\"}")
            << QStringLiteral("1:JSON syntax error at offset 11: a control character");
        // The expected text stops before the number, so this row does not depend on the length of
        // kA.
        QTest::newRow("text after the value")
            << chainOf(kA) + "\n{}" << QStringLiteral("2:JSON syntax error at offset ");
        // The offset is where the comment opens, not where the input runs out.
        QTest::newRow("an unterminated comment")
            << QByteArray("{}\n/* oh")
            << QStringLiteral("2:JSON syntax error at offset 3: "
                              "unterminated comment");
        QTest::newRow("a missing comma")
            << QByteArray("{\"name\": \"a\"\n \"x\": 1}")
            << QStringLiteral("2:JSON syntax error at offset 14: missing ',' or '}'");
        QTest::newRow("a key that is no string")
            << QByteArray("{name: 1}")
            << QStringLiteral("1:JSON syntax error at offset 1: a key must be a string");
        // The input is 22 bytes long, so the offset is one past its last byte.
        QTest::newRow("the end inside an array")
            << QByteArray("{\"conversion_chain\": [")
            << QStringLiteral("1:JSON syntax error at offset 22: unexpected end");
    }

    void refuses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fault);
        QByteArray converted;
        const QString found = load(json, "头发", converted);
        // Rows may give only the beginning of the fault. An accepted JSON yields an empty string,
        // which starts with none of them, so it fails here too.
        QVERIFY2(found.startsWith(fault), qPrintable(found));
    }
};

QTEST_GUILESS_MAIN(TestPhraseConfigurationJson)
#include "tst_phrase_configuration_json.moc"
