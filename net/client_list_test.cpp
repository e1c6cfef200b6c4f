/*
 * Checks that TClientList keeps acceptance order and that Remove drops only the first equal
 * handle.
 */
#include "net/client_list.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

TEST(ClientListTest, KeepsOrderAndRemovesTheFirstEqualEntry) {
  TClientList list;
  for (int s : {7, 9, 7, 4}) list.Add(s);
  // Of the two 7s, only the first goes, leaving 9, 7, 4.
  list.Remove(7);
  list.Remove(42);  // absent: nothing
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0), 9);
  EXPECT_EQ(list.Items(1), 7);
  EXPECT_EQ(list.Items(2), 4);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace velta
