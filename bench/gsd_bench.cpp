// Reading every file of the GSD corpus (../shared/gsd-corpus), in bytes per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profibus/gsd_reader.h"

namespace {

std::vector<std::string> corpusTexts()
{
    std::vector<std::string> texts;
    std::error_code ec;
    // The error_code overload does not throw, so a missing corpus folder yields no texts and the
    // benchmark skips with an error instead of aborting.
    for (const auto& e : std::filesystem::directory_iterator(SV_GSD_CORPUS, ec)) {
        if (e.path().filename() == "SOURCES.md")
            continue;
        // Files that loadGsdFile cannot load are left out without a message, and the files counter
        // counts only those that loaded.
        if (auto text = sv::loadGsdFile(e.path()))
            texts.push_back(std::move(*text));
    }
    return texts;
}

void BM_ReadGsdCorpus(benchmark::State& state)
{
    const std::vector<std::string> texts = corpusTexts();
    if (texts.empty()) {
        state.SkipWithError("no GSD corpus at " SV_GSD_CORPUS);
        return;
    }
    // The byte total is added up once, outside the timed loop; SetBytesProcessed multiplies it by
    // the iteration count to give bytes per second.
    std::int64_t bytes = 0;
    for (const std::string& t : texts)
        bytes += static_cast<std::int64_t>(t.size());
    for (auto _ : state)
        for (const std::string& t : texts) {
            sv::GsdReading r = sv::readGsdText(t);
            benchmark::DoNotOptimize(r);
        }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ReadGsdCorpus)->Unit(benchmark::kMillisecond);

void BM_LintGsdCorpus(benchmark::State& state)
{
    const std::vector<std::string> texts = corpusTexts();
    if (texts.empty()) {
        state.SkipWithError("no GSD corpus at " SV_GSD_CORPUS);
        return;
    }
    std::int64_t bytes = 0;
    for (const std::string& t : texts)
        bytes += static_cast<std::int64_t>(t.size());
    for (auto _ : state)
        for (const std::string& t : texts) {
            // This is the same corpus walk as the read benchmark, but it times lintGsdText instead
            // of readGsdText.
            sv::GsdLint l = sv::lintGsdText(t);
            benchmark::DoNotOptimize(l);
        }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LintGsdCorpus)->Unit(benchmark::kMillisecond);

} // namespace
