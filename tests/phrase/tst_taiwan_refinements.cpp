// Morvelle's refinements of the Taiwan standards, s2tw+ and s2twp+: the cases they decide
// otherwise than OpenCC's s2tw and s2twp, the cases where OpenCC is right and they must agree,
// and that a place their own data decides carries no mark.

#include "EmbeddedConfigurations.h"
#include "PhraseTesting.h"
#include "UserPhrases.h"

#include <QTemporaryDir>
#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;
using namespace phrase_testing;

namespace
{

QString convert(const char *name, const QString &text)
{
    return convertUtf16(*embeddedConverter(QString::fromLatin1(name), {}), text);
}

} // namespace

class TestTaiwanRefinements : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the conversion, the simplified text, what it must give, and what the OpenCC
    // standard it refines gives (the same where OpenCC is right).
    void decidedCases_data()
    {
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("openccConversion");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("opencc");
        const auto row = [](const char *name, const char *conversion, const char *opencc,
                            const char *input, const char *expected, const char *openccResult) {
            QTest::newRow(name) << QString::fromLatin1(conversion) << QString::fromLatin1(opencc)
                                << QString::fromUtf8(input) << QString::fromUtf8(expected)
                                << QString::fromUtf8(openccResult);
        };
        // Phrases that longest match takes across a word boundary.
        row("此系统", "s2tw+", "s2tw", "此系统", "此系統", "此係統");
        row("天后过期", "s2tw+", "s2tw", "3天后过期", "3天後過期", "3天后過期");
        row("是只能", "s2tw+", "s2tw", "这是只能读的", "這是只能讀的", "這是隻能讀的");
        row("相冲突", "s2tw+", "s2tw", "两者相冲突", "兩者相衝突", "兩者相沖突");
        row("对表格", "s2tw+", "s2tw", "对表格排序", "對表格排序", "對錶格排序");
        row("开头发现", "s2tw+", "s2tw", "在开头发现", "在開頭發現", "在開頭髮現");
        // Forms Taiwan writes, and phrases OpenCC lacks.
        row("分布", "s2tw+", "s2tw", "分布点", "分布點", "分佈點");
        row("了解", "s2tw+", "s2tw", "了解细节", "了解細節", "瞭解細節");
        row("平台", "s2tw+", "s2tw", "平台", "平台", "平臺");
        row("平台 in an OpenCC phrase", "s2tw+", "s2tw", "硬件平台", "硬件平台", "硬件平臺");
        row("自签", "s2tw+", "s2tw", "自签凭证", "自簽憑證", "自籤憑證");
        row("马里", "s2tw+", "s2tw", "去马里", "去馬里", "去馬裡");
        row("回复为", "s2tw+", "s2tw", "回复为默认值", "回復為默認值", "回覆為默認值");
        // Where OpenCC is right, the refinements agree.
        row("头发", "s2tw+", "s2tw", "我的头发", "我的頭髮", "我的頭髮");
        row("干燥", "s2tw+", "s2tw", "干燥的衣服", "乾燥的衣服", "乾燥的衣服");
        row("后台", "s2tw+", "s2tw", "在后台运行", "在後臺運行", "在後臺運行");
        row("回复邮件", "s2tw+", "s2tw", "回复邮件", "回覆郵件", "回覆郵件");
        row("里面", "s2tw+", "s2tw", "在里面", "在裡面", "在裡面");
        // Classical text: a number and its measure, 云 "says" after the one who speaks.
        row("三十里", "s2tw+", "s2tw", "终三十里", "終三十里", "終三十里");
        row("八百里", "s2tw+", "s2tw", "八百里分麾下炙", "八百里分麾下炙", "八百里分麾下炙");
        row("孔子云", "s2tw+", "s2tw", "孔子云：何陋之有", "孔子云：何陋之有", "孔子云：何陋之有");
        row("古人云", "s2tw+", "s2tw", "古人云", "古人云", "古人云");
        // Taiwan words: the ones Taiwan writers keep stay, the others still change.
        row("参数", "s2twp+", "s2twp", "命令的参数", "命令的參數", "命令的引數");
        row("项目", "s2twp+", "s2twp", "菜单项目", "選單項目", "選單專案");
        row("类型", "s2twp+", "s2twp", "文件类型", "檔案類型", "檔案型別");
        row("权限", "s2twp+", "s2twp", "文件的权限", "檔案的權限", "檔案的許可權");
        row("软件", "s2twp+", "s2twp", "软件和鼠标", "軟體和滑鼠", "軟體和滑鼠");
        row("图像", "s2twp+", "s2twp", "图像", "影像", "影像");
        row("连接", "s2twp+", "s2twp", "连接", "連線", "連線");
        row("扩展", "s2twp+", "s2twp", "扩展", "擴充套件", "擴充套件");
        row("对话框", "s2twp+", "s2twp", "对话框", "對話方塊", "對話方塊");
        // Another of the forms OpenCC lists, where Taiwan text writes it far more.
        row("视频", "s2twp+", "s2twp", "视频文件", "視訊檔案", "影片檔案");
        row("访问", "s2twp+", "s2twp", "访问权限", "存取權限", "訪問許可權");
        row("地址", "s2twp+", "s2twp", "IP 地址", "IP 位址", "IP 地址");
        row("循环", "s2twp+", "s2twp", "循环播放", "循環播放", "迴圈播放");
        // Where Taiwan text writes OpenCC's choice as often or more, it stays.
        row("进程", "s2twp+", "s2twp", "进程", "程序", "程序");
        row("卸载", "s2twp+", "s2twp", "卸载软件", "解除安裝軟體", "解除安裝軟體");
        row("代码", "s2twp+", "s2twp", "代码", "程式碼", "程式碼");
        row("twp 此系统", "s2twp+", "s2twp", "此系统", "此系統", "此係統");
        // The Hong Kong standards are not touched.
        row("无线新闻", "s2hk", "s2hk", "无线新闻", "無綫新聞", "無綫新聞");
        row("港岛线", "s2hk", "s2hk", "港岛线", "港島綫", "港島綫");
    }

    void decidedCases()
    {
        QFETCH(QString, conversion);
        QFETCH(QString, openccConversion);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, opencc);
        QCOMPARE(convert(qPrintable(conversion), input), expected);
        QCOMPARE(convert(qPrintable(openccConversion), input), opencc);
        QCOMPARE(convertUtf8(*embeddedConverter(conversion, {}), input.toUtf8()),
                 expected.toUtf8());
    }

    // OpenCC's phrase 回复 has the candidates 回覆 and 回復, so s2tw marks it; the refinement
    // decides 回复为, so s2tw+ does not. A character no data decides is still marked.
    void placesTheRefinementsDecideAreNotMarked()
    {
        const QString text = QStringLiteral("回复为发");
        const auto marksOf = [&](const char *name) {
            ConversionDetails details;
            details.wantMarks = true;
            QString out;
            embeddedConverter(QString::fromLatin1(name), {})
                ->convertUtf16(text, true, out, &details);
            std::vector<qsizetype> offsets;
            for (const MarkedSpan &mark : details.marks)
                offsets.push_back(mark.offset);
            return offsets;
        };
        QCOMPARE(marksOf("s2tw").front(), qsizetype(0));
        QCOMPARE(marksOf("s2tw+"), std::vector<qsizetype>{3});
    }

    // The user's phrases go over the refinements as over any standard: the configuration and
    // its data are embedded to be read again.
    void userPhrasesGoOverTheRefinements()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("mine.txt"));
        QFile phrases(file);
        QVERIFY(phrases.open(QIODevice::WriteOnly));
        phrases.write("系统\t系統\u4E00\n");
        phrases.close();
        const auto converter =
            converterWithUserPhrases(QStringLiteral("s2twp+"), {file}, ConfigurationOptions{});
        QCOMPARE(convertUtf16(*converter, QStringLiteral("此系统的参数")),
                 QStringLiteral("此系統\u4E00的參數"));
    }

    // A line of Chinese with nothing to cut at, longer than the lattice reads at once: offered
    // in blocks of any size, it converts as the whole.
    void aLongLineStreamsAsTheWhole()
    {
        const QByteArray line =
            QStringLiteral("此系统在开头发现是只能相冲突对表格天后过期头发干燥的参数项目类型")
                .repeated(400)
                .toUtf8();
        for (const char *name : {"s2tw+", "s2twp+"}) {
            const auto converter = embeddedConverter(QString::fromLatin1(name), {});
            const QByteArray whole = convertUtf8(*converter, line);
            for (const qsizetype block : {1000, 4099, 65536}) {
                std::vector<qsizetype> cuts;
                for (qsizetype cut = block; cut < line.size(); cut += block)
                    cuts.push_back(cut);
                QCOMPARE(streamUtf8(*converter, line, cuts), whole);
            }
        }
    }

    // With marks asked for, the conversion goes another way (traced); it gives the same text.
    void tracedConversionGivesTheSameText()
    {
        const QString text =
            QStringLiteral("此系统在开头发现3天后过期的文件，是只能相冲突。").repeated(50);
        for (const char *name : {"s2tw+", "s2twp+"}) {
            const QString plain = convert(name, text);
            ConversionDetails details;
            details.wantMarks = true;
            details.wantSources = true;
            QString traced;
            embeddedConverter(QString::fromLatin1(name), {})
                ->convertUtf16(text, true, traced, &details);
            QCOMPARE(traced, plain);
        }
    }
};

QTEST_GUILESS_MAIN(TestTaiwanRefinements)
#include "tst_taiwan_refinements.moc"
