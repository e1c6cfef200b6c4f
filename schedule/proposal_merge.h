#ifndef VELTA_SCHEDULE_PROPOSAL_MERGE_H_
#define VELTA_SCHEDULE_PROPOSAL_MERGE_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "schedule/line_list.h"

namespace velta {

// An older client proposes its whole list ("velta.tmp"): the list it last
// loaded with its own change made to it. Taken whole, a proposal made on a
// list older than the one published now would drop what others published
// since; merged, only the proposer's own change is applied.

// How many lines two lists differ by, counted as multisets.
std::size_t LinesDiffering(const LineList& a, const LineList& b);

// Of the lists the proposer may have loaded (oldest first), the one its
// proposal was most likely made on: the one it differs from least, but not
// by nothing, since a proposal is sent for a change (a list equal to the
// proposal is what the proposer changed back to, or its own last proposal);
// of equals, the newest. `seen` must not be empty.
std::size_t LikelyBase(const std::vector<std::shared_ptr<const LineList>>& seen,
                       const LineList& proposal);

// `current` with the proposer's change, the difference between `base` and
// `proposal`, applied line by line: a line the proposal holds fewer times
// than the base goes from `current` down to the proposal's count; a line it
// holds more times is kept up to the proposal's count; any other line stays
// as `current` has it. All three lists must be written alike (sorted by
// SortListLines). The result is in no particular order.
LineList MergeProposal(const LineList& base, const LineList& proposal,
                       const LineList& current);

}  // namespace velta

#endif  // VELTA_SCHEDULE_PROPOSAL_MERGE_H_
