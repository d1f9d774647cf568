// morvelle_open(), morvelle_open_with(), morvelle_converter_name(), morvelle_close().

#include "CallFailure.h"
#include "ConversionLookup.h"
#include "ConverterHandle.h"
#include "Kernels.h"
#include "PartedText.h"
#include "morvelle.h"

#include <QFile>

namespace morvelle::library
{

const morvelle_converter &handle(const morvelle_converter *c)
{
    requireArgument(c, "the converter");
    return *c;
}

namespace
{

// The kernels MORVELLE_KERNELS names are chosen once for the process; a setting this machine
// cannot follow fails every open with its message, and never ends the caller's process.
void requireUsableKernels()
{
    // The first open runs this while opens on other threads wait; a failure is kept and thrown
    // again by each later open.
    static const QString failure = useKernelsFromEnvironment();
    if (!failure.isEmpty())
        throw CallFailure(MORVELLE_ERROR_CONFIGURATION, failure);
}

} // namespace

} // namespace morvelle::library

using namespace morvelle;
using namespace morvelle::library;

extern "C" {

morvelle_converter *morvelle_open(const char *id_or_path, char **error)
{
    // No flags and no folders: the converter works on one thread and without the tofu-risk
    // dictionaries.
    return morvelle_open_with(id_or_path, 0, nullptr, error);
}

morvelle_converter *morvelle_open_with(const char *id_or_path, unsigned flags,
                                       const char *const *search_folders, char **error)
{
    return guarded(error, static_cast<morvelle_converter *>(nullptr), [&] {
        requireArgument(id_or_path, "the conversion's name");
        requireUsableKernels();
        const unsigned known = MORVELLE_OPEN_TOFU_RISK_DICTIONARIES | MORVELLE_OPEN_PARALLEL;
        // Only the unknown bits go into the message, in hexadecimal, so that they show apart from
        // the valid ones.
        if (flags & ~known)
            throw usageFailure(QStringLiteral("unknown flags 0x%1 for morvelle_open_with()")
                                   .arg(flags & ~known, 0, 16));
        ConversionOptions options;
        options.includeTofuRiskDictionaries = (flags & MORVELLE_OPEN_TOFU_RISK_DICTIONARIES) != 0;
        // The folder list ends at a NULL entry; a NULL list means no folders.
        for (const char *const *folder = search_folders; folder && *folder; ++folder)
            options.searchFolders.append(QFile::decodeName(*folder));
        // The lookup of morvelle-convert's -c, in the core.
        const QString nameOrPath = QFile::decodeName(id_or_path);
        const ConversionSource source = findConversionSource(nameOrPath, options.searchFolders);
        // The lookup above serves this name alone, as openConversion() is given the name or path
        // itself. A path keeps the caller's own bytes instead of being decoded and encoded again.
        QByteArray name = source.listed ? source.listed->id.toUtf8() : QByteArray(id_or_path);
        std::shared_ptr<const TextConverter> converter = openConversion(nameOrPath, options);
        // Null where the converter is not a phrase converter. The cast shares ownership, so it has
        // to come before `converter` is moved into the handle.
        auto phrase = std::dynamic_pointer_cast<const phrase::PhraseConverter>(converter);
        // The caller owns it until morvelle_close().
        const int threads = (flags & MORVELLE_OPEN_PARALLEL) ? usableThreads() : 1;
        // The thread count is fixed by now: a later change of the process's CPU affinity does not
        // reach this handle.
        return std::make_unique<morvelle_converter>(morvelle_converter{std::move(converter),
                                                                       std::move(phrase),
                                                                       std::move(name), threads})
            .release();
    });
}

const char *morvelle_converter_name(const morvelle_converter *c)
{
    // The pointer leads into the handle, so it is good only until morvelle_close().
    return c ? c->name.constData() : nullptr;
}

void morvelle_close(morvelle_converter *c)
{
    // The temporary deletes the handle at once; NULL does nothing. A stream opened from the handle
    // holds its own share of the converter and goes on working.
    std::unique_ptr<morvelle_converter>{c};
}

} // extern "C"
