/*
 * Checks that MergeProposal applies only the proposer's own additions and removals while keeping
 * the changes of others. Also checks that LikelyBase picks the nearest earlier list that is not
 * equal to the proposal.
 */
#include "schedule/proposal_merge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velta {
namespace {

// The merge result has no set order, so both sides are sorted before comparing.
LineList Sorted(LineList lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(ProposalMergeTest, OnlyTheProposersOwnChangeIsApplied) {
  const LineList base = {"1,1,a", "1,2,b", "1,3,c"};
  struct Case {
    const char* name;
    LineList proposal;
    LineList current;
    LineList merged;
  } cases[] = {
      {"own-addition", {"1,1,a", "1,2,b", "1,3,c", "9,9,s"},
       {"1,1,a", "1,2,b", "1,3,c"}, {"1,1,a", "1,2,b", "1,3,c", "9,9,s"}},
      {"others-addition-kept", {"1,1,a", "1,2,b", "1,3,c", "9,9,s"},
       {"1,1,a", "1,2,b", "1,3,c", "5,5,y"},
       {"1,1,a", "1,2,b", "1,3,c", "5,5,y", "9,9,s"}},
      {"others-addition-seen-not-doubled",
       {"1,1,a", "1,2,b", "1,3,c", "5,5,y", "9,9,s"},
       {"1,1,a", "1,2,b", "1,3,c", "5,5,y"},
       {"1,1,a", "1,2,b", "1,3,c", "5,5,y", "9,9,s"}},
      {"own-removal", {"1,1,a", "1,3,c"}, {"1,1,a", "1,2,b", "1,3,c"},
       {"1,1,a", "1,3,c"}},
      {"others-removal-kept", {"1,1,a", "1,2,b", "1,3,c", "9,9,s"},
       {"1,1,a", "1,3,c"}, {"1,1,a", "1,3,c", "9,9,s"}},
      {"same-removal-once", {"1,1,a", "1,3,c"}, {"1,1,a", "1,3,c"},
       {"1,1,a", "1,3,c"}},
      {"duplicate-line-added", {"1,1,a", "1,1,a", "1,2,b", "1,3,c"},
       {"1,1,a", "1,2,b", "1,3,c"}, {"1,1,a", "1,1,a", "1,2,b", "1,3,c"}},
      {"everything-removed", {}, {"1,1,a", "1,2,b", "1,3,c", "5,5,y"},
       {"5,5,y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sorted(MergeProposal(base, c.proposal, c.current)),
              Sorted(c.merged))
        << c.name;
  }
}

TEST(ProposalMergeTest, TheBaseIsTheNearestListThatIsNotTheProposalItself) {
  auto list = [](LineList lines) {
    return std::make_shared<const LineList>(std::move(lines));
  };
  // Loaded v0, others published v1 and v2 since, the proposal adds "s".
  const std::vector<std::shared_ptr<const LineList>> seen = {
      list({"1,1,a"}), list({"1,1,a", "2,2,y"}),
      list({"1,1,a", "2,2,y", "3,3,z"})};
  // The proposal differs from v0 by 1 line, from v1 by 2 and from v2 by 3, so index 0 is chosen.
  EXPECT_EQ(LikelyBase(seen, {"1,1,a", "9,9,s"}), 0u);
  EXPECT_EQ(LikelyBase(seen, {"1,1,a", "2,2,y", "9,9,s"}), 1u);
  EXPECT_EQ(LikelyBase(seen, {"1,1,a", "2,2,y", "3,3,z", "9,9,s"}), 2u);
  // A line its own last proposal added was removed by another member; the
  // proposer adds it again: its last proposal is not taken as the base.
  const std::vector<std::shared_ptr<const LineList>> readd = {
      list({"1,1,a", "9,9,s"}), list({"1,1,a"})};
  const LineList again = {"1,1,a", "9,9,s"};
  // readd[0] equals the proposal, differs by 0 and is skipped; readd[1] differs by 1, so it
  // becomes the base and the merge adds 9,9,s back.
  const std::size_t base = LikelyBase(readd, again);
  EXPECT_EQ(base, 1u);
  EXPECT_EQ(Sorted(MergeProposal(*readd[base], again, {"1,1,a"})), again);
}

}  // namespace
}  // namespace velta
