// Encode and decode speed of the codec on the benchmark inputs (made into
// the build tree by bench/make-inputs.py), in MB/s of unpacked data. An
// input that is missing or fails to code ends the program with status 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lzari/LzariCodec.h"

namespace {

// Each name is a file under SFX_BENCH_DATA; main registers an Encode/ and a Decode/ benchmark for
// each, for example Encode/mixed_1m and Decode/mixed_1m.
const char* const kInputs[] = {"mixed_1m", "text_128k"};

// Set by a failed setup step or a failed run; main then returns 1, and a failure during setup also
// keeps every benchmark from running.
bool g_failed = false;

// Gets the size by seeking to the end and reading the position; gives -1 when the file cannot be
// opened, and main treats 0 or less as a missing input.
long FileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Opens both files by path on every call, so each timed run includes the opens and the file reads;
// false when either open fails or the codec's status is not STATUS_OK.
bool RunCodec(const std::string& in, const std::string& out, bool encode)
{
    FILE* fin = std::fopen(in.c_str(), "rb");
    FILE* fout = std::fopen(out.c_str(), "wb");
    bool ok = fin && fout;
    if (ok) {
        CLzariCodec codec;
        codec.m_pIn = fin;
        codec.m_pOut = fout;
        encode ? codec.Encode() : codec.Decode();
        ok = codec.GetStatus() == CLzariCodec::STATUS_OK;
    }
    if (fin)
        std::fclose(fin);
    if (fout)
        std::fclose(fout);
    return ok;
}

// The output goes to /dev/null, so only reading and coding remain; size is the unpacked input
// size.
void BM_Encode(benchmark::State& state, std::string input, long size)
{
    for (auto _ : state) {
        if (!RunCodec(input, "/dev/null", true)) {
            state.SkipWithError("encode failed");
            g_failed = true;
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Bytes processed count the unpacked size, not the packed file's, so encode and decode rates
// compare in MB/s of unpacked data.
void BM_Decode(benchmark::State& state, std::string packed, long size)
{
    for (auto _ : state) {
        if (!RunCodec(packed, "/dev/null", false)) {
            state.SkipWithError("decode failed");
            g_failed = true;
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string dir = SFX_BENCH_DATA;
    std::vector<std::string> scratch;
    for (const char* name : kInputs) {
        const std::string input = dir + "/" + name;
        const long size = FileSize(input);
        if (size <= 0) {
            std::fprintf(stderr, "lzari_bench: %s not found or empty (build the target bench_inputs)\n", input.c_str());
            g_failed = true;
            break;
        }
        // Packed once per input into the working directory, for example
        // lzari_bench_text_128k.lzari, and listed in scratch so that it is removed at the end.
        const std::string packed = std::string("lzari_bench_") + name + ".lzari";
        if (!RunCodec(input, packed, true)) {
            std::fprintf(stderr, "lzari_bench: cannot pack %s into %s\n", input.c_str(), packed.c_str());
            g_failed = true;
            break;
        }
        scratch.push_back(packed);
        benchmark::RegisterBenchmark((std::string("Encode/") + name).c_str(), BM_Encode, input, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Decode/") + name).c_str(), BM_Decode, packed, size)
            ->Unit(benchmark::kMillisecond);
    }
    // After a setup failure, the benchmarks registered for earlier inputs are skipped too;
    // Shutdown and the removal of scratch files still run.
    if (!g_failed)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& f : scratch)
        std::remove(f.c_str());
    return g_failed ? 1 : 0;
}
