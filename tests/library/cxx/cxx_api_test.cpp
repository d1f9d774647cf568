// morvelle.hpp as a C++ program uses it: values in and out, failures as exceptions that carry
// their offset, streams, marks and the list. Prints each fault and exits 1 when there is one.
#include <morvelle.hpp>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Shared by all the checks below, which run one group after another from main and keep going after
// a failure, so one run shows every mismatch. The count is a plain int, so check() is called from
// the main thread alone.
int faults = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::cerr << "failed: " << what << '\n';
        ++faults;
    }
}

// Only morvelle::Error is caught, and any other exception escapes. An empty result means work()
// did not throw, so callers test the optional before reading the error.
template <typename Work> std::optional<morvelle::Error> failureOf(Work &&work)
{
    try {
        work();
    } catch (const morvelle::Error &error) {
        return error;
    }
    return std::nullopt;
}

void convertsAndStreams()
{
    const morvelle::Converter converter("s2twp");
    check(converter.convert("软件和鼠标") == "軟體和滑鼠", "s2twp converts");
    check(morvelle::convert("汉字", "s2t") == "漢字", "the one-call form converts");
    // Both sides are given the length 3, since building them from the bare literal would stop at
    // the NUL and compare just "a".
    check(converter.convert(std::string_view("a\0b", 3)) == std::string("a\0b", 3),
          "a NUL is text like any other");

    const std::string input = "我们的软件在内存里，干了头发。";
    const std::string whole = converter.convert(input);
    morvelle::Stream stream = converter.stream();
    std::string joined;
    // Each Chinese character here takes three bytes, so most feeds end inside one. The view points
    // at the loop's own copy of the byte, gone after the iteration.
    for (char byte : input) {
        stream.feed(std::string_view(&byte, 1));
        joined += stream.take();
    }
    // What the stream still holds back for want of context comes out only after finish(), hence
    // one more take().
    stream.finish();
    joined += stream.take();
    check(joined == whole, "a stream fed a byte at a time gives the whole conversion");
}

void marksAndRecords()
{
    const morvelle::Converter converter("s2t");
    const morvelle::MarkedText marked = converter.convertMarked("干了头发");
    check(marked.text == "幹了頭髮", "the marked text is the conversion");
    // The size is tested first because it guards marks[0]. The length counts bytes of the
    // converted text: 幹了 is 2 characters of 3 bytes, so 6.
    check(marked.marks.size() == 1 && marked.marks[0].offset == 0 && marked.marks[0].length == 6 &&
              marked.marks[0].candidates == std::vector<std::string>{"幹了", "乾了"},
          "干了 is marked with its candidates, the chosen one first");
    check(converter.ambiguityRecords("干").find("{\"end\":") != std::string::npos,
          "the records end with their end record");
}

void failsWithExceptions()
{
    const auto unknown = failureOf([] { morvelle::Converter("no-such-conversion"); });
    check(unknown && unknown->code() == MORVELLE_ERROR_CONFIGURATION && !unknown->offset(),
          "an unknown name is a configuration error without an offset");

    const morvelle::Converter converter("s2t");
    // 汉字 fills bytes 0 to 5, which puts the bad byte at offset 6.
    const auto invalid = failureOf([&] { converter.convert("汉字\xFF"); });
    check(invalid && invalid->code() == MORVELLE_ERROR_INVALID_UTF8 && invalid->offset() == 6u,
          "invalid UTF-8 carries its byte offset");

    const auto records = failureOf([] { morvelle::Converter("fj").ambiguityRecords("漢"); });
    check(records && records->code() == MORVELLE_ERROR_USAGE, "a character table has no records");
}

void listsAndShares()
{
    bool s2t = false;
    for (const morvelle::ConversionInfo &info : morvelle::conversions())
        s2t = s2t || (info.id == "s2t" && info.reverseId == "t2s" && info.phraseLevel);
    check(s2t, "s2t is listed, with t2s as its reverse");
    check(!morvelle::version().empty() && morvelle::dataVersion() == "1.4.2", "the versions");

    const morvelle::Converter converter("t2s");
    std::vector<std::thread> threads;
    std::vector<std::string> results(6);
    // The results are sized beforehand and k is captured by value, so each thread writes its own
    // element and nothing reallocates meanwhile.
    for (std::size_t k = 0; k < results.size(); ++k)
        threads.emplace_back([&, k] { results[k] = converter.convert("漢字轉換"); });
    // Joining comes before the results are read.
    for (std::thread &thread : threads)
        thread.join();
    for (const std::string &result : results)
        check(result == "汉字转换", "threads share one converter");
}

} // namespace

int main()
{
    convertsAndStreams();
    marksAndRecords();
    failsWithExceptions();
    listsAndShares();
    // The count itself is not returned: where exit codes keep 8 bits, 256 faults would read as 0.
    return faults ? 1 : 0;
}
