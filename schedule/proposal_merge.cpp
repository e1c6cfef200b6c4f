/*
 * Merges a whole-list proposal from an older client into the current list by treating each list as
 * a multiset of lines. LikelyBase uses LinesDiffering to choose which earlier list the proposal
 * was built on. MergeProposal then applies only the difference between that base and the proposal
 * to the current list.
 */
#include "schedule/proposal_merge.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace velta {
namespace {

// Per distinct line: how often it occurs in the base, the proposal and the current list, and how
// many copies the merge has output so far.
struct Counts {
  int base = 0;
  int proposal = 0;
  int current = 0;
  int emitted = 0;
};

}  // namespace

std::size_t LinesDiffering(const LineList& a, const LineList& b) {
  // Positive counts are lines a holds more often and negative ones lines b holds more often;
  // summing their magnitudes gives the multiset symmetric difference, e.g. {x,y} against {x,z}
  // gives 2.
  std::unordered_map<std::string_view, long> balance;
  balance.reserve(a.size());
  for (const std::string& line : a) ++balance[line];
  for (const std::string& line : b) --balance[line];
  std::size_t differing = 0;
  for (const auto& [line, count] : balance) {
    differing += static_cast<std::size_t>(count < 0 ? -count : count);
  }
  return differing;
}

std::size_t LikelyBase(const std::vector<std::shared_ptr<const LineList>>& seen,
                       const LineList& proposal) {
  // Starting at the newest index means that, if every seen list equals the proposal, the newest is
  // returned.
  std::size_t best = seen.size() - 1;
  std::size_t best_differing = 0;
  // Walking from newest to oldest with a strict < keeps the newest of equally near lists.
  for (std::size_t i = seen.size(); i-- > 0;) {
    const std::size_t differing = LinesDiffering(*seen[i], proposal);
    if (differing == 0) continue;
    if (best_differing == 0 || differing < best_differing) {
      best = i;
      best_differing = differing;
    }
  }
  return best;
}

LineList MergeProposal(const LineList& base, const LineList& proposal,
                       const LineList& current) {
  std::unordered_map<std::string_view, Counts> counts;
  counts.reserve(current.size() + proposal.size());
  for (const std::string& line : base) ++counts[line].base;
  for (const std::string& line : proposal) ++counts[line].proposal;
  for (const std::string& line : current) ++counts[line].current;
  // Example: a line held once by the base, 0 times by the proposal and twice by current gets
  // min(2,0)=0 copies; base 0, proposal 1, current 0 gives max(0,1)=1.
  const auto target = [](const Counts& c) {
    if (c.proposal < c.base) return std::min(c.current, c.proposal);
    if (c.proposal > c.base) return std::max(c.current, c.proposal);
    return c.current;
  };
  LineList merged;
  merged.reserve(current.size() + proposal.size());
  // Current's lines come first so its order leads; the proposal only supplies copies still below
  // the target.
  for (const LineList* from : {&current, &proposal}) {
    for (const std::string& line : *from) {
      Counts& c = counts[line];
      if (c.emitted < target(c)) {
        ++c.emitted;
        merged.push_back(line);
      }
    }
  }
  return merged;
}

}  // namespace velta
