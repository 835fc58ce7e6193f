// The rules of whose turn it is to commit, played as sequences of steps: after each step, the
// entries the workers would commit now, in the order they would take them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/commit_turns.h"

namespace {

// Each step is one call on TCommitTurns. Post and PostAtTurn both call Posted and differ only in
// its last argument, which is false for PostAtTurn.
enum class TStep { Post, PostAtTurn, Write, Allow, Commit, Close, Refuse, Settle, Drop };

struct TMove {
    TStep Step;
    std::size_t Index = 0;
    // Left empty, it claims that the step frees nothing, and that is checked as well.
    std::vector<std::size_t> Taken = {};  // what may be committed after the step, in order
    std::string Target = "";              // Post: the entry's target when not its own
};

struct TSequence {
    const char* Name;
    std::vector<TMove> Moves;
};

// GoogleTest finds this by argument lookup and prints the name instead of the object's bytes.
void PrintTo(const TSequence& sequence, std::ostream* out) { *out << sequence.Name; }

// Differs for each index, so two entries share a target only where a move names one.
std::string OwnTarget(std::size_t index) { return "t" + std::to_string(index); }

// A taken entry is being committed until the sequence says how that ended: nothing else is taken
// meanwhile, so each step lists at most one entry.
std::vector<std::size_t> Play(TCommitTurns& turns, const TMove& move) {
    switch (move.Step) {
        case TStep::Post:
        case TStep::PostAtTurn:
            turns.Posted(move.Index, move.Target.empty() ? OwnTarget(move.Index) : move.Target,
                         move.Step == TStep::Post);
            break;
        case TStep::Write: turns.Written(move.Index); break;
        case TStep::Allow: turns.AllowThrough(move.Index); break;
        case TStep::Commit: turns.Committed(move.Index); break;
        case TStep::Close: turns.Closed(move.Index); break;
        case TStep::Refuse: turns.Refused(move.Index); break;
        case TStep::Settle: turns.Settled(move.Index); break;
        // Dropped takes no index, so the 0 written beside Drop in the sequences has no effect.
        case TStep::Drop: turns.Dropped(); break;
    }
    std::vector<std::size_t> taken;
    // Asked once after every step, since taking an entry changes the state. An entry let go too
    // early therefore shows at the very step that freed it.
    if (const std::optional<std::size_t> next = turns.TakeNext()) taken.push_back(*next);
    return taken;
}

using enum TStep;

// In the first sequence, writing 2 and 1 frees nothing while 0 is unwritten. Writing 0 takes 0,
// committing 0 takes 1, and closing 0 adds nothing because 1 is still under way. Where entry 2
// shares "t0" with entry 0, committing 1 brings its turn, but it waits until 0 is closed. A drop
// forgets the posted entries but not a file still open, as the last sequence shows.
const TSequence kSequences[] = {
    {"InTableOrderWhateverIsWrittenFirst",
     {{Post, 0}, {Post, 1}, {Post, 2}, {Write, 2}, {Write, 1}, {Write, 0, {0}}, {Commit, 0, {1}}, {Close, 0},
      {Commit, 1, {2}}, {Commit, 2}}},
    {"OneCommitAtATime", {{Post, 0}, {Post, 1}, {Write, 0, {0}}, {Write, 1}, {Commit, 0, {1}}}},
    {"NotAheadWaitsForItsTurn",
     {{Post, 0}, {PostAtTurn, 1}, {Post, 2}, {Write, 0, {0}}, {Write, 1}, {Write, 2}, {Commit, 0}, {Allow, 0},
      {Allow, 1, {1}}, {Commit, 1, {2}}}},
    {"AllowedBeforeWrittenCommitsOnceWritten",
     {{PostAtTurn, 0}, {Allow, 0}, {Write, 0, {0}}, {Commit, 0}}},
    {"RefusedHoldsTheLaterOnesUntilSettled",
     {{Post, 0}, {Post, 1}, {Post, 2}, {Write, 1}, {Write, 2}, {Write, 0, {0}}, {Refuse, 0}, {Allow, 0},
      {Settle, 0, {1}}, {Commit, 1, {2}}}},
    {"ALaterEntryOfOneTargetWaitsForTheClose",
     {{Post, 0}, {Post, 1}, {Post, 2, {}, "t0"}, {Write, 0, {0}}, {Write, 1}, {Write, 2}, {Commit, 0, {1}},
      {Commit, 1}, {Close, 1}, {Close, 0, {2}}, {Commit, 2}}},
    {"RefusedFileIsNotOpen",
     {{Post, 0}, {Post, 1, {}, "t0"}, {Write, 0, {0}}, {Write, 1}, {Refuse, 0}, {Settle, 0, {1}}}},
    {"DroppedAreNeverCommittedAndTheNextPostedIsNext",
     {{Post, 0}, {Post, 1}, {Post, 2}, {Write, 1}, {Write, 2}, {Drop, 0}, {Write, 0}, {Post, 5}, {Write, 5, {5}},
      {Commit, 5}}},
    {"RestartedAfterADropAtTheTurnSettledThere",
     {{Post, 0}, {Post, 1}, {Write, 1}, {Drop, 0}, {Settle, 0}, {Post, 1}, {Write, 1, {1}}, {Commit, 1}}},
    {"ACommitUnderWayWhenDroppedStillEndsItsTurn",
     {{Post, 0}, {Post, 1}, {Write, 0, {0}}, {Drop, 0}, {Commit, 0}, {Post, 1}, {Write, 1, {1}}}},
    {"SettledAtTheTurnWithoutAPostLetsTheNextGo",
     {{Post, 1}, {Write, 1}, {Settle, 0, {1}}}},
    {"AFileStillOpenAfterADropHoldsItsTargetsNextEntry",
     {{Post, 0}, {Write, 0, {0}}, {Commit, 0}, {Drop, 0}, {Post, 1, {}, "t0"}, {Write, 1}, {Close, 0, {1}}}},
};

class CommitTurnsTest : public ::testing::TestWithParam<TSequence> {};

TEST_P(CommitTurnsTest, CommitsExactlyTheseAfterEachStep) {
    // One object for the whole sequence, because each step builds on the state left by those
    // before it.
    TCommitTurns turns;
    const std::vector<TMove>& moves = GetParam().Moves;
    // A mismatch does not stop the run, and a wrong take also upsets later steps, so the first
    // failure reported is the one to read. Steps are numbered from 0.
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(Play(turns, moves[i]), moves[i].Taken) << "after step " << i;
}

// The sequence's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, CommitTurnsTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
