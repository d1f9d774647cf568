#pragma once

#include "AmbiguityRecordWriter.h"
#include "ConverterHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace morvelle::library
{

// One text converted piece by piece, to the converted text or to the --ambiguities records:
// what the converter does not consume yet (a character or phrase that may continue) waits for
// the next piece, so any cut gives what the whole text gives. Each piece is validated as it
// comes: a converter may hold back text with an invalid byte in it until the end, and the
// stream must fail at once instead of holding everything fed after it.
class PieceStream
{
public:
    enum class Output { Text, Records };

    PieceStream(const morvelle_converter &converter, Output output);

    // Each throws CallFailure: invalid input (offsets count from the stream's start), or a
    // stream that has finished or failed.
    void feed(QByteArrayView piece);
    void finish();
    // The output made since the last dropOutput().
    QByteArrayView output() const { return m_output; }
    void dropOutput() { m_output.resize(0); }

private:
    void convert(QByteArrayView text, bool atEnd);
    // Converts as far as it can before `invalidAt`, keeping the rest (the bad bytes) pending.
    void convertBefore(QByteArrayView text, qsizetype invalidAt);
    [[noreturn]] void stopAt(QByteArrayView text, qsizetype invalidAt);
    void refuseAfterEnd() const;

    std::shared_ptr<const TextConverter> m_converter;
    std::optional<phrase::AmbiguityRecordWriter> m_records; // for Output::Records
    QByteArray m_pending;                                   // input not yet consumed
    qsizetype m_validated = 0; // how much of it is known to be whole, valid characters
    std::int64_t m_pendingStart = 0;
    QByteArray m_output;
    bool m_finished = false;
    QString m_failure; // the message of the failure that stopped the stream
};

} // namespace morvelle::library
