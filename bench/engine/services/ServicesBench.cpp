// The services beside the raw libraries they wrap, measured in the same run: a preferences save
// beside a bare SQLite commit with the same durability, a picture decode beside bare libpng.
// Each benchmark reports "ratio" (ours over the reference); the goal is close to 1.
#include <benchmark/benchmark.h>

#include <png.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/PictureDecoder.h"
#include "engine/services/PreferencesStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// mkdtemp writes the chosen name over the X's, so it needs a writable string; its result is copied
// into the returned one before pattern goes away.
std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veyra-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
}

// Encodes an RGBA test picture in memory, so the decode benchmark needs no file.
std::string MakePng(int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The product alone would repeat every 256 bytes; the shifted term changes every 512 and
        // varies the pattern. Byte 1024 becomes 0 ^ 2 = 2.
        pixels[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    }
    png_alloc_size_t bytes = 0;
    // With no buffer libpng only reports the size needed; the second call writes, and the string
    // is then cut to the bytes really used.
    png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr);
    std::string out(bytes, '\0');
    png_image_write_to_memory(&image, out.data(), &bytes, 0, pixels.data(), 0, nullptr);
    out.resize(bytes);
    return out;
}

void BM_PreferencesSave(benchmark::State& state) {
    const std::string folder = TempFolder();
    engine::PreferencesStore store(folder + "/prefs.sqlite");
    sqlite3* raw = nullptr;
    sqlite3_open((folder + "/raw.sqlite").c_str(), &raw);
    // In WAL mode, FULL syncs the log on every commit. This has to match the durability of the
    // store's save, or the ratio compares different amounts of disk work.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t (k TEXT PRIMARY KEY, v)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw, "INSERT OR REPLACE INTO t (k, v) VALUES ('Level', ?1)", -1, &insert, nullptr);
    double ours = 0.0;
    double reference = 0.0;
    int level = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A new value on each pass, so the save always has a change to write.
        store.SetInt("Level", ++level);
        store.Save();
        const auto middle = Clock::now();
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, level);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound again on the next pass.
        sqlite3_reset(insert);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        const auto end = Clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        reference += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
    // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
    // statements.
    sqlite3_finalize(insert);
    sqlite3_close(raw);
    std::filesystem::remove_all(folder);
}
// Without manual time the reported time covers both halves of an iteration; the ratio counter is
// what separates them.
BENCHMARK(BM_PreferencesSave)->Unit(benchmark::kMicrosecond);

void BM_PictureDecode(benchmark::State& state) {
    const std::string png = MakePng(static_cast<int>(state.range(0)));
    const engine::PictureDecoder decoder;
    double ours = 0.0;
    double reference = 0.0;
    // Outside the loop, so after the first pass the reference reuses its buffer instead of
    // allocating.
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string error;
        benchmark::DoNotOptimize(decoder.Decode(png, &error));
        const auto middle = Clock::now();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Reading the header fills in the file's own format; setting it here asks libpng to
        // convert to RGBA. It must come before PNG_IMAGE_SIZE, which depends on it: a 64 x 64
        // picture needs 16384 bytes.
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        const auto end = Clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        reference += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}
// Side lengths in pixels. The small picture shows the fixed cost of a call, the large one the cost
// per pixel.
BENCHMARK(BM_PictureDecode)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
