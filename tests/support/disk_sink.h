// A disk that fills up, for the extraction tests: it takes `Free` more bytes, then a write stores
// what fits and fails, as a full disk does. Workers write to it at once from their threads, and
// the test makes room from its own: each write takes its share of the room in one step.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/copy_stream.h"
#include "engine/test_hooks_win.h"

struct TDisk {
    std::atomic<std::int64_t> Free{0};
    std::atomic<int> FailedWrites{0};
};

class TDiskSink final : public IByteSink {
public:
    TDiskSink(std::unique_ptr<IByteSink> inner, TDisk& disk) : inner_(std::move(inner)), disk_(disk) {}
    bool Write(const void* data, std::size_t size) override {
        const auto wanted = static_cast<std::int64_t>(size);
        std::int64_t free = disk_.Free.load();
        while (!disk_.Free.compare_exchange_weak(free, free >= wanted ? free - wanted : 0)) {
        }
        if (wanted > free) {
            if (free > 0) inner_->Write(data, static_cast<std::size_t>(free));
            ++disk_.FailedWrites;
            return false;
        }
        return inner_->Write(data, size);
    }

    // Every writer of the extraction writes to `disk` (through the hook; the test clears it).
    static void WriteTo(TDisk& disk) {
        test_hooks::WrapSink = [&disk](std::unique_ptr<IByteSink> inner) {
            return std::make_unique<TDiskSink>(std::move(inner), disk);
        };
    }

private:
    std::unique_ptr<IByteSink> inner_;
    TDisk& disk_;
};
