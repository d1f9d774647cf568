// morvelle_conversions(), morvelle_version(), morvelle_data_version(), morvelle_error_code(),
// morvelle_error_offset(), morvelle_free().

#include "ConversionRegistry.h"
#include "ReturnedBlock.h"
#include "morvelle.h"

#include <QByteArray>
#include <vector>

using namespace morvelle;
using namespace morvelle::library;

namespace
{

// The registry's list in C's terms, made once; the strings live beside the structs that point
// at them.
struct ConversionList {
    std::vector<QByteArray> strings;
    std::vector<morvelle_conversion> entries;

    ConversionList()
    {
        const std::vector<ConversionInfo> &all = morvelle::conversions();
        // Each conversion puts in three strings, so this room lets the loop run without a
        // reallocation. The entries point into these arrays, which therefore stay untouched once
        // the list is made.
        strings.reserve(all.size() * 3);
        for (const ConversionInfo &info : all) {
            strings.push_back(info.id.toUtf8());
            const char *id = strings.back().constData();
            strings.push_back(info.description.toUtf8());
            const char *description = strings.back().constData();
            strings.push_back(info.reverseId.toUtf8());
            // constData() is never null, so a conversion with an empty reverse id shows an empty C
            // string, not NULL.
            entries.push_back({id, description, strings.back().constData(), info.phraseLevel});
        }
    }
};

} // namespace

extern "C" {

const morvelle_conversion *morvelle_conversions(size_t *count)
{
    // Made by the first call, while other threads wait for it, and kept from then on: the array is
    // not the caller's to free.
    static const ConversionList list;
    if (count)
        *count = list.entries.size();
    return list.entries.data();
}

const char *morvelle_version(void)
{
    return MORVELLE_LIBRARY_VERSION;
}

const char *morvelle_data_version(void)
{
    return MORVELLE_DATA_VERSION;
}

int morvelle_error_code(const char *error)
{
    // The header lies just before the message, so `error` must be NULL or a message the library
    // returned.
    return error ? headerOf(error).code : MORVELLE_OK;
}

long long morvelle_error_offset(const char *error)
{
    return error ? headerOf(error).offset : -1;
}

void morvelle_free(void *p)
{
    freeBlock(p);
}

} // extern "C"
