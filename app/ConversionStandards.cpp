/*
 * Holds the table of offered standards and finds rows in it by conversion id. The table is built
 * on the first call and the same one is returned afterwards, so an index from standardIndexOf()
 * stays valid for it. standardForLocale() gives an id, not an index; each id it can return has a
 * row here.
 */
#include "ConversionStandards.h"

#include <QLocale>

const std::vector<ConversionStandard> &conversionStandards()
{
    static const std::vector<ConversionStandard> standards = {
        {QStringLiteral("内置字典（逐字）"), QStringLiteral("jf")},
        {QStringLiteral("繁体（词组）"), QStringLiteral("s2t")},
        {QStringLiteral("台湾正体"), QStringLiteral("s2tw")},
        {QStringLiteral("台湾正体（台湾用词）"), QStringLiteral("s2twp")},
        // Morvelle's own refinements of the two above.
        {QStringLiteral("台湾正体（改进）"), QStringLiteral("s2tw+"),
         QStringLiteral("Morvelle 自己的台湾正体，比 OpenCC 的“台湾正体”错得少：按词切分，"
                        "词组不再跨过词界（此系统→此系統，不是此係統），"
                        "并按台湾的写法（分布、了解、平台）。繁体转简体仍用 tw2s。")},
        {QStringLiteral("台湾用词（改进）"), QStringLiteral("s2twp+"),
         QStringLiteral("Morvelle 自己的台湾用词，比 OpenCC 的“台湾正体（台湾用词）”错得少："
                        "同“台湾正体（改进）”，再换成台湾用词（软件→軟體），但保留台湾作者照用的词"
                        "（参数、项目、类型、权限不改成引數、專案、型別、許可權）。"
                        "繁体转简体仍用 tw2sp。")},
        {QStringLiteral("香港繁体"), QStringLiteral("s2hk")},
        {QStringLiteral("香港繁体（香港用词）"), QStringLiteral("s2hkp")},
    };
    return standards;
}

int standardIndexOf(const QString &id)
{
    const std::vector<ConversionStandard> &standards = conversionStandards();
    for (std::size_t index = 0; index < standards.size(); ++index) {
        if (standards[index].downConversion == id)
            return int(index);
    }
    // Not 0, which is the row of jf; s2t, for instance, is at 1.
    return -1;
}

QString standardForLocale(const QLocale &locale)
{
    // The language decides first: zh_TW gives s2tw, but en_TW skips the switch and gives s2t.
    if (locale.language() == QLocale::Chinese) {
        switch (locale.territory()) {
        case QLocale::Taiwan:
            return QStringLiteral("s2tw");
        case QLocale::HongKong:
        case QLocale::Macao:
            return QStringLiteral("s2hk");
        default:
            // Leaves only the switch; zh_CN then reaches the s2t below.
            break;
        }
    }
    return QStringLiteral("s2t");
}
