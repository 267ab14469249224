// Widths of the layer's basic types, which file formats and message packing rely on.
#include "platform/win32/Types.h"

#include <gtest/gtest.h>

TEST(PlatformTypes, WidthsAndPacking)
{
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2);
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    LPARAM lp = MAKELPARAM(-3, 700);
    EXPECT_EQ(GET_X_LPARAM(lp), -3);
    EXPECT_EQ(GET_Y_LPARAM(lp), 700);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(MAKEWPARAM(0, -120)), -120);
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(0x80000001u)));
}
