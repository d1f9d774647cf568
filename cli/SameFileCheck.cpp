/*
 * Refuses a run whose output is also one of its inputs, by comparing file status rather than
 * names, so another path to the same file is noticed too.
 */
#include "SameFileCheck.h"

#include "CliErrors.h"

#include <sys/stat.h>

namespace morvelle::cli
{

namespace
{

// A terminal or /dev/null may be both input and output, as neither hands back what was written to
// it.
bool couldReadItsOwnOutput(const struct stat &status)
{
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

const InputFile *inputThatIs(const struct stat &output, const std::vector<InputFile> &inputs)
{
    if (!couldReadItsOwnOutput(output))
        return nullptr;
    for (const InputFile &input : inputs) {
        if (isSameFile(input.status, output))
            return &input;
    }
    return nullptr;
}

} // namespace

void refuseOutputFileAmongInputs(const QByteArray &output, const std::vector<InputFile> &inputs)
{
    struct stat status = {};
    // When stat() fails there is nothing to compare, and opening the target deals with the path.
    if (::stat(output.constData(), &status) == 0 && inputThatIs(status, inputs) != nullptr)
        throw UsageError(QStringLiteral("%1 is both input and output (use --in-place)")
                             .arg(describeFile(output)));
}

void refuseStandardOutputAmongInputs(int standardOutput, const std::vector<InputFile> &inputs)
{
    struct stat status = {};
    if (::fstat(standardOutput, &status) != 0) // closed: the first write says so
        return;
    // As a FileError this ends with status 1, while the named output above is a usage error with
    // status 2.
    if (const InputFile *input = inputThatIs(status, inputs))
        throw FileError(input->name + QStringLiteral(": input file is output file"));
}

} // namespace morvelle::cli
