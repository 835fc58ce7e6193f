/*
 * Gives the hooks their one definition for the whole program. A default-constructed std::function
 * is empty and throws std::bad_function_call when called, so code using a hook must test it first.
 */
#include "engine/test_hooks_win.h"

namespace test_hooks {
std::function<std::uint64_t()> ExtractionClock;
std::function<std::size_t()> CopyBufferSize;
std::function<unsigned()> EntryWorkers;
std::function<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> WrapSink;
std::function<void(std::size_t, const std::function<void()>&)> BeforeEntry;
std::function<void(std::size_t, const std::function<bool()>&)> BeforeCommit;
std::function<void(std::size_t)> WhenWrittenAhead;
std::function<void(std::size_t)> BeforeRenamedClose;
std::function<std::string()> StagingRecordKey;
std::function<void(const std::string& folder)> BetweenCleanupSteps;
}  // namespace test_hooks
