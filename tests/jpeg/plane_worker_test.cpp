// A plane resampled on its worker gives the rows the caller's thread would,
// in order, and stops handing them on at the first one refused.

#include "core/jpeg/plane_worker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pixcinch::jpeg {
namespace {

constexpr int kWidth = 37, kHeight = 29, kNewWidth = 17, kNewHeight = 13;

// Decoded rows as the decoder hands them over: a few at a time, the last
// call padded past the plane's height.
std::vector<RawRows::Component> DecodedCalls() {
    std::vector<RawRows::Component> calls;
    for (int first = 0; first < kHeight; first += 8) {
        RawRows::Component call;
        call.width = kWidth;
        call.height = kHeight;
        call.rowsPerCall = 8;
        call.samples.resize(std::size_t(8 * kWidth));
        for (int r = 0; r < 8; ++r) {
            for (int x = 0; x < kWidth; ++x) {
                call.samples[std::size_t(r * kWidth + x)] = std::uint8_t((first + r) * 7 + x * x);
            }
        }
        calls.push_back(std::move(call));
    }
    for (RawRows::Component& call : calls) {
        for (int r = 0; r < 8; ++r) {
            call.pointers.push_back(&call.samples[std::size_t(r * kWidth)]);
        }
    }
    return calls;
}

Resampler PlaneResampler(Resampler::RowSink sink) {
    return Resampler(kWidth, kHeight, kNewWidth, kNewHeight, 1, {double(kWidth) / kNewWidth, 0.0},
                     {double(kHeight) / kNewHeight, 0.0}, std::move(sink));
}

TEST(PlaneWorker, HandsOnTheRowsTheCallersThreadWouldMake) {
    const std::vector<RawRows::Component> calls = DecodedCalls();
    std::vector<std::vector<std::uint8_t>> here, handed;
    Resampler direct = PlaneResampler([&](const std::uint8_t* row) {
        here.emplace_back(row, row + kNewWidth);
        return true;
    });
    int rowsIn = 0;
    for (const RawRows::Component& call : calls) {
        for (int r = 0; r < call.rowsPerCall && rowsIn < kHeight; ++r, ++rowsIn) {
            direct.PushRow(call.pointers[std::size_t(r)]);
        }
    }

    PlaneWorker worker(kNewWidth);
    Resampler onWorker = PlaneResampler(worker.Collector());
    worker.Use(onWorker);
    for (const RawRows::Component& call : calls) {
        worker.Start(call);
        EXPECT_TRUE(worker.HandOn([&](const std::uint8_t* row) {
            handed.emplace_back(row, row + kNewWidth);
            return true;
        }));
    }
    EXPECT_EQ(here.size(), std::size_t(kNewHeight));
    EXPECT_EQ(handed, here);
}

TEST(PlaneWorker, StopsHandingOnAtARefusedRow) {
    const std::vector<RawRows::Component> calls = DecodedCalls();
    PlaneWorker worker(kNewWidth);
    Resampler onWorker = PlaneResampler(worker.Collector());
    worker.Use(onWorker);
    worker.Start(calls[0]);
    EXPECT_TRUE(worker.HandOn([](const std::uint8_t*) { return true; }));
    worker.Start(calls[1]);  // its rows complete several new ones
    int offered = 0;
    EXPECT_FALSE(worker.HandOn([&](const std::uint8_t*) { return ++offered < 2; }));
    EXPECT_EQ(offered, 2);
}

}  // namespace
}  // namespace pixcinch::jpeg
