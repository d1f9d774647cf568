#include "ConversionStandards.h"

#include <QLocale>

const std::vector<ConversionStandard> &conversionStandards()
{
    static const std::vector<ConversionStandard> standards = {
        {QStringLiteral("内置字典（逐字）"), QStringLiteral("jf")},
        {QStringLiteral("繁体（词组）"), QStringLiteral("s2t")},
        {QStringLiteral("台湾正体"), QStringLiteral("s2tw")},
        {QStringLiteral("台湾正体（台湾用词）"), QStringLiteral("s2twp")},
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
    return -1;
}

QString standardForLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese) {
        switch (locale.territory()) {
        case QLocale::Taiwan:
            return QStringLiteral("s2tw");
        case QLocale::HongKong:
        case QLocale::Macao:
            return QStringLiteral("s2hk");
        default:
            break;
        }
    }
    return QStringLiteral("s2t");
}
