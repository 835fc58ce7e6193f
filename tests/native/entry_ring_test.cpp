// The rules of the entries in flight, played as sequences of steps: after each step, what the
// workers would take now, in the order they would take it ("w3": write entry 3, "c3": commit it,
// "x3": close its renamed file), and what the window's thread saw ("t3": it took entry 3 back).
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/entry_ring.h"

namespace {

struct TNoData {};
using TRing = TEntryRing<TNoData>;

enum class TStep {
    Post,        // may be committed ahead of its turn
    PostAtTurn,  // committed only once its turn has come
    Wrote,
    WriteFailed,
    Renamed,
    Refused,
    Closed,
    Freed,
    Allow,
    Settle,
    Take,     // "t<index>" when the entry is the oldest and could be taken, "wait" when not yet,
              // "not its own" when the oldest slot is not the entry's
    MayPost,  // "free" or "full"
    Halt,
    Untaken,  // "u<index>" for each entry committed and not taken back
    Drop,
};

struct TMove {
    TStep Step;
    std::size_t Index = 0;
    std::vector<std::string> Seen = {};
    std::string Target = "";  // Post: the entry's target when not its own
};

struct TSequence {
    const char* Name;
    std::vector<TMove> Moves;
    std::size_t Capacity = 16;
};

void PrintTo(const TSequence& sequence, std::ostream* out) { *out << sequence.Name; }

class TPlayer {
public:
    explicit TPlayer(std::size_t capacity) : ring_(capacity) {}

    std::vector<std::string> Play(const TMove& move) {
        std::vector<std::string> seen;
        const auto slot = [&] { return slots_.at(move.Index); };
        switch (move.Step) {
            case TStep::Post:
            case TStep::PostAtTurn:
                slots_[move.Index] = ring_.Post(
                    move.Index, move.Target.empty() ? "t" + std::to_string(move.Index) : move.Target,
                    move.Step == TStep::Post);
                break;
            case TStep::Wrote: ring_.Wrote(slot(), true); break;
            case TStep::WriteFailed: ring_.Wrote(slot(), false); break;
            case TStep::Renamed: ring_.Committed(slot(), true); break;
            case TStep::Refused: ring_.Committed(slot(), false); break;
            case TStep::Closed: ring_.Closed(slot()); break;
            case TStep::Freed: ring_.Freed(slot()); break;
            case TStep::Allow: ring_.AllowThrough(move.Index); break;
            case TStep::Settle: ring_.Settled(move.Index); break;
            case TStep::Take:
                if (!ring_.OldestIs(move.Index)) {
                    seen.push_back("not its own");
                } else if (ring_.OldestReady()) {
                    seen.push_back("t" + std::to_string(ring_[ring_.Oldest()].Index));
                    ring_.Taken();
                } else {
                    seen.push_back("wait");
                }
                break;
            case TStep::MayPost: seen.push_back(ring_.MayPost() ? "free" : "full"); break;
            case TStep::Halt: ring_.Halt(); break;
            case TStep::Untaken:
                ring_.ForEachCommittedUntaken([&](TRing::TSlot& entry) { seen.push_back("u" + std::to_string(entry.Index)); });
                break;
            case TStep::Drop: ring_.Drop([](TNoData&) {}); break;
        }
        for (TSlotJob job = ring_.Next(); job.Work != TSlotWork::None; job = ring_.Next()) {
            const char* work = job.Work == TSlotWork::Write ? "w" : job.Work == TSlotWork::Commit ? "c" : "x";
            seen.push_back(work + std::to_string(ring_[job.Slot].Index));
        }
        return seen;
    }

    bool Idle() const { return ring_.Idle(); }

private:
    TRing ring_;
    std::map<std::size_t, std::size_t> slots_;  // each entry's slot, as last posted
};

using enum TStep;

const TSequence kSequences[] = {
    {"InTableOrderWhateverIsWrittenFirst",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Post, 2, {"w2"}}, {Wrote, 2}, {Wrote, 1}, {Wrote, 0, {"c0"}},
      {Renamed, 0, {"c1", "x0"}}, {Renamed, 1, {"c2", "x1"}}, {Renamed, 2, {"x2"}}, {Take, 0, {"t0"}},
      {Take, 1, {"t1"}}, {Take, 2, {"t2"}}}},
    {"NotAheadWaitsForItsTurn",
     {{Post, 0, {"w0"}}, {PostAtTurn, 1, {"w1"}}, {Post, 2, {"w2"}}, {Wrote, 0, {"c0"}}, {Wrote, 1}, {Wrote, 2},
      {Renamed, 0, {"x0"}}, {Allow, 0}, {Allow, 1, {"c1"}}, {Renamed, 1, {"c2", "x1"}}}},
    {"AllowedBeforeWrittenCommitsOnceWritten", {{PostAtTurn, 0, {"w0"}}, {Allow, 0}, {Wrote, 0, {"c0"}}}},
    {"RefusedHoldsTheLaterOnesUntilSettled",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Post, 2, {"w2"}}, {Wrote, 1}, {Wrote, 2}, {Wrote, 0, {"c0"}},
      {Refused, 0}, {Take, 0, {"t0"}}, {Settle, 0, {"c1"}}, {Renamed, 1, {"c2", "x1"}}}},
    {"ALaterEntryOfOneTargetWaitsForTheClose",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Post, 2, {"w2"}, "t0"}, {Wrote, 0, {"c0"}}, {Wrote, 1}, {Wrote, 2},
      {Renamed, 0, {"c1", "x0"}}, {Renamed, 1, {"x1"}}, {Closed, 1}, {Closed, 0, {"c2"}}}},
    {"ARefusedFileIsNotOpen",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}, "t0"}, {Wrote, 0, {"c0"}}, {Wrote, 1}, {Refused, 0}, {Take, 0, {"t0"}},
      {Settle, 0, {"c1"}}}},
    {"TheOldestIsTakenOnlyOnceCommittedRefusedOrFailed",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Take, 0, {"wait"}}, {Wrote, 0, {"c0"}}, {Take, 0, {"wait"}},
      {WriteFailed, 1}, {Renamed, 0, {"x0"}}, {Take, 0, {"t0"}}, {Take, 1, {"t1"}}, {Take, 2, {"not its own"}}}},
    {"DroppedAreNeverCommittedAndTheNextPostedIsNext",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Post, 2, {"w2"}}, {Wrote, 1}, {Wrote, 2}, {Drop}, {Wrote, 0},
      {Freed, 0}, {Post, 5, {"w5"}}, {Wrote, 5, {"c5"}}, {Renamed, 5, {"x5"}}}},
    {"RestartedAfterADropAtTheTurnSettledThere",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Wrote, 1}, {Drop}, {Settle, 0}, {Post, 1, {"w1"}}, {Wrote, 1, {"c1"}}}},
    {"ACommitUnderWayWhenDroppedStillEndsItsTurn",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Wrote, 0, {"c0"}}, {Drop}, {Renamed, 0, {"x0"}}, {Post, 1, {"w1"}},
      {Wrote, 1, {"c1"}}}},
    {"SettledAtTheTurnWithoutAPostLetsTheNextGo", {{Post, 1, {"w1"}}, {Wrote, 1}, {Settle, 0, {"c1"}}}},
    {"AFileStillOpenAfterADropHoldsItsTargetsNextEntry",
     {{Post, 0, {"w0"}}, {Wrote, 0, {"c0"}}, {Renamed, 0, {"x0"}}, {Drop}, {Post, 1, {"w1"}, "t0"}, {Wrote, 1},
      {Closed, 0, {"c1"}}}},
    {"ASlotWhoseFileIsStillOpenIsFreeOnlyOnceClosed",
     {{MayPost, 0, {"free"}}, {Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {MayPost, 0, {"full"}}, {Wrote, 0, {"c0"}},
      {Renamed, 0, {"x0"}}, {Take, 0, {"t0"}}, {MayPost, 0, {"full"}}, {Closed, 0}, {MayPost, 0, {"free"}}},
     2},
    // A turn whose entry was never posted (passed over while no slot was free) finds in the oldest
    // slot an entry taken back already, whose renamed file is still open: it is not the turn's.
    {"ATurnTakesOnlyItsOwnEntry",
     {{Post, 0, {"w0"}}, {Wrote, 0, {"c0"}}, {Renamed, 0, {"x0"}}, {Take, 0, {"t0"}}, {Post, 1, {"w1"}},
      {Wrote, 1, {"c1"}}, {Renamed, 1, {"x1"}}, {Take, 1, {"t1"}}, {Take, 3, {"not its own"}}, {Closed, 0}, {Post, 2, {"w2"}},
      {Take, 3, {"not its own"}}, {Wrote, 2, {"c2"}}, {Renamed, 2, {"x2"}}, {Take, 2, {"t2"}}},
     2},
    {"AHaltCommitsNothingMoreAndTellsWhatWasCommitted",
     {{Post, 0, {"w0"}}, {Post, 1, {"w1"}}, {Post, 2, {"w2"}}, {Wrote, 0, {"c0"}}, {Wrote, 1}, {Wrote, 2},
      {Renamed, 0, {"c1", "x0"}}, {Halt}, {Renamed, 1, {"x1"}}, {Untaken, 0, {"u0", "u1"}}, {Drop}, {Closed, 0},
      {Closed, 1}, {Post, 3, {"w3"}}, {Wrote, 3, {"c3"}}}},
};

class EntryRingTest : public ::testing::TestWithParam<TSequence> {};

TEST_P(EntryRingTest, HandsOutExactlyTheseJobsAfterEachStep) {
    TPlayer player(GetParam().Capacity);
    const std::vector<TMove>& moves = GetParam().Moves;
    for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(player.Play(moves[i]), moves[i].Seen) << "after step " << i;
}

INSTANTIATE_TEST_SUITE_P(Sequences, EntryRingTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.Name); });

// A drop returns once no worker holds an entry and every renamed file is closed: the ring says
// when that is.
TEST(EntryRing, IsIdleOnlyOnceWorkersLetGoOfDroppedEntriesAndRenamedFilesAreClosed) {
    TPlayer player(4);
    for (const TMove& move : std::vector<TMove>{{Post, 0}, {Post, 1}, {Wrote, 0}, {Renamed, 0}, {Drop}})
        player.Play(move);
    EXPECT_FALSE(player.Idle());  // entry 1 is being written, entry 0's file is being closed
    player.Play({Wrote, 1});
    player.Play({Freed, 1});
    EXPECT_FALSE(player.Idle());
    player.Play({Closed, 0});
    EXPECT_TRUE(player.Idle());
}

}  // namespace
