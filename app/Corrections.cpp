/*
 * Keeps a reader's chosen conversions in one text file per conversion id. record() reads the whole
 * file, edits its lines in memory and writes everything back through QSaveFile, so a failure
 * before commit() leaves the previous file in place. keyOf() decides which lines are compared as
 * entries.
 */
#include "Corrections.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace corrections
{

namespace
{

const QByteArray kHeader = QStringLiteral("# Morvelle 的更正：原文、制表符、改成的文字，一行一条"
                                          "（OpenCC 的文本词典格式）。")
                               .toUtf8();

// The key of a dictionary line, or nothing for a comment or an empty line.
QByteArray keyOf(const QByteArray &line)
{
    if (line.isEmpty() || line.startsWith('#'))
        return QByteArray();
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? QByteArray() : line.first(tab);
}

} // namespace

QString fileFor(const QString &conversionId)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quendrisol/Morvelle/corrections-") + conversionId +
           QStringLiteral(".txt");
}

void record(const QString &conversionId, const QString &source, const QString &chosen)
{
    const QString path = fileFor(conversionId);
    QByteArray old;
    if (QFile file(path); file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw TextFileError(QStringLiteral("无法读取更正文件“%1”：%2。这次的选择没有记下。")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
        old = file.readAll();
    }
    const QByteArray key = source.toUtf8();
    const QByteArray entry = key + '\t' + chosen.toUtf8();
    QList<QByteArray> lines = old.isEmpty() ? QList<QByteArray>{kHeader} : old.split('\n');
    // A file of one line and its line break splits into that line and an empty piece; if the piece
    // stayed, each record() would add a blank line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // what followed the last line break
    bool replaced = false;
    for (qsizetype index = 0; index < lines.size();) {
        // The CR of a CR LF file is dropped from a copy, for the comparison only; lines that are
        // kept are written back with it.
        if (keyOf(QByteArray(lines[index]).replace('\r', QByteArray())) != key) {
            ++index;
        } else if (!replaced) {
            lines[index++] = entry;
            replaced = true;
        } else {
            // Later lines with the same key go; the index stays, as the next line has moved into
            // its place.
            lines.removeAt(index);
        }
    }
    if (!replaced)
        lines.append(entry);
    const QByteArray updated = lines.join('\n') + '\n';

    QSaveFile file(path);
    // The order matters: the folder must exist before open(), and write() must take every byte
    // before commit() puts the new file in place.
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(updated) != updated.size() || !file.commit())
        throw TextFileError(QStringLiteral("无法写入更正文件“%1”：%2。这次的选择没有记下。")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace corrections
