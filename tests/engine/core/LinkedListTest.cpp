// The cursor lists and their reference counts.
#include "engine/core/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Result.h"

namespace
{
int g_values[8];
void* V(int i)
{
    return &g_values[i];
}

std::vector<void*> Forward(CLinkedList& list)
{
    std::vector<void*> out;
    for (void* p = list.GetFirst(); p; p = list.GetNext())
        out.push_back(p);
    return out;
}

void Empty(CLinkedList& list)
{
    for (void* p = list.GetFirst(); p;)
        p = list.RemoveCurrent();
}
} // namespace

TEST(LinkedList, WalksAndEdits)
{
    CLinkedList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr); // the cursor stays off the list
    EXPECT_EQ(list.RemoveCurrent(), nullptr);

    ASSERT_EQ(list.AddLast(V(2)), RESULT_OK);
    ASSERT_EQ(list.AddFirst(V(1)), RESULT_OK);
    ASSERT_EQ(list.AddLast(V(3)), RESULT_OK);
    ASSERT_EQ(list.AddLast(V(1)), RESULT_OK);
    EXPECT_EQ(Forward(list), (std::vector<void*>{V(1), V(2), V(3), V(1)}));

    std::vector<void*> backward;
    for (void* p = list.GetLast(); p; p = list.GetPrevious())
        backward.push_back(p);
    EXPECT_EQ(backward, (std::vector<void*>{V(1), V(3), V(2), V(1)}));

    // Remove takes the first occurrence and leaves the cursor on its next.
    EXPECT_EQ(list.Remove(V(1)), RESULT_OK);
    EXPECT_EQ(list.GetNext(), V(3));
    EXPECT_EQ(list.Remove(V(7)), RESULT_FAILED);
    EXPECT_EQ(Forward(list), (std::vector<void*>{V(2), V(3), V(1)}));

    // Removal during a walk continues with the returned value.
    list.GetFirst();
    EXPECT_EQ(list.GetNext(), V(3));
    EXPECT_EQ(list.RemoveCurrent(), V(1));
    EXPECT_EQ(list.RemoveCurrentBackward(), V(2)); // removes V(1), cursor back on V(2)
    EXPECT_EQ(list.RemoveCurrent(), nullptr);      // the only node: the list is empty
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    ASSERT_EQ(list.AddLast(V(4)), RESULT_OK); // still usable after emptying
    EXPECT_EQ(Forward(list), (std::vector<void*>{V(4)}));
    Empty(list);
}

TEST(RefCountList, CountsAndReleases)
{
    CRefCountList list;
    EXPECT_GT(list.GetNodeSize(), CLinkedList().GetNodeSize());
    ASSERT_EQ(list.AddLast(V(1), 1), RESULT_OK);
    ASSERT_EQ(list.AddLast(V(2), 0), RESULT_OK);
    ASSERT_EQ(list.AddLast(V(3), 1), RESULT_OK);

    // Sharing: find the node, test the flag, add a reference.
    list.GetFirst();
    EXPECT_EQ(list.IsShareableCurrent(), 1);
    EXPECT_EQ(list.GetRefCountCurrent(), 1u);
    list.AddRefCurrent();
    EXPECT_EQ(list.Release(V(1), 0), RESULT_FAILED); // still referenced: kept, cursor on it
    EXPECT_EQ(list.GetRefCountCurrent(), 1u);
    EXPECT_EQ(list.Release(V(1), 0), RESULT_OK);
    EXPECT_EQ(list.Release(V(1), 0), RESULT_FAILED); // gone
    EXPECT_EQ(Forward(list), (std::vector<void*>{V(2), V(3)}));

    // Forced release removes whatever the count.
    list.GetFirst();
    list.AddRefCurrent();
    list.AddRefCurrent();
    EXPECT_EQ(list.Release(V(2), 1), RESULT_OK);

    // ReleaseCurrent on a count of 3 leaves 2 and moves on; on the last reference it removes.
    ASSERT_EQ(list.AddFirst(V(5), 0), RESULT_OK);
    list.AddRefCurrent();
    list.AddRefCurrent();
    EXPECT_EQ(list.ReleaseCurrent(0), V(3));
    list.GetFirst();
    EXPECT_EQ(list.GetRefCountCurrent(), 2u);
    EXPECT_EQ(list.IsShareableCurrent(), 0);
    EXPECT_EQ(list.ReleaseCurrent(1), V(3));
    EXPECT_EQ(list.ReleaseCurrent(0), nullptr);
    EXPECT_EQ(list.GetFirst(), nullptr);
}
