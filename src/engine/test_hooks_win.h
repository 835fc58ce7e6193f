// Seams of the engine for the Windows tests and the test builds of the program, in the form of
// global/test_hooks_win.h: each is empty in the program and set only by a test, which clears it
// again with HookReset (tests/support/hook_reset.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/copy_stream.h"

namespace test_hooks {

// The extraction's clock in milliseconds, instead of GetTickCount64. Pending messages are
// processed inside an entry whenever 50 of them have passed (kProcessMessagesIntervalMs).
extern std::function<std::uint64_t()> ExtractionClock;
// The seal check's clock in milliseconds, instead of GetTickCount64: pending messages are processed
// while archives are read whenever 50 of them have passed.
extern std::function<std::uint64_t()> SealCheckClock;
// The size of the extraction's copy buffer, instead of kCopyBufferSize.
extern std::function<std::size_t()> CopyBufferSize;
// Wraps every writer an entry makes, in this order: its temporary file; for a target written over
// in place, the copy of the old bytes, the write over the target and, after a failure, the putting
// back of the old bytes (a test models a full disk or a failing write with it).
extern std::function<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> WrapSink;
// Runs in the extraction before each entry is begun, with the call that processes the window's
// pending messages: a test build of the program holds the run there while the window stays alive.
extern std::function<void(const std::function<void()>& processMessages)> BeforeEntry;

}  // namespace test_hooks
