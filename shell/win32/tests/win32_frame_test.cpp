// The frameless window's frame as arithmetic: where its edges and corners
// answer, and the client area of a maximized window beside an auto-hide
// taskbar.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32.frame.h"

namespace tovra::shell::win32 {
namespace {

TEST(Win32Frame, EdgesAndCornersOfTheWindow) {
  const RECT window{100, 100, 1100, 800};
  const int border = 8, corner = 16;
  struct Case {
    POINT at;
    LRESULT expected;
  };
  for (Case c : {Case{{100, 400}, HTLEFT}, Case{{107, 400}, HTLEFT}, Case{{108, 400}, HTCLIENT},
                 Case{{1099, 400}, HTRIGHT}, Case{{1092, 400}, HTRIGHT}, Case{{1091, 400}, HTCLIENT},
                 Case{{600, 100}, HTTOP}, Case{{600, 799}, HTBOTTOM}, Case{{600, 400}, HTCLIENT},
                 // Near a corner, along either edge, the corner answers.
                 Case{{100, 100}, HTTOPLEFT}, Case{{115, 101}, HTTOPLEFT}, Case{{101, 115}, HTTOPLEFT},
                 Case{{116, 101}, HTTOP}, Case{{1099, 100}, HTTOPRIGHT}, Case{{1099, 784}, HTBOTTOMRIGHT},
                 Case{{100, 799}, HTBOTTOMLEFT}, Case{{1090, 799}, HTBOTTOMRIGHT},
                 // Outside the window.
                 Case{{99, 400}, HTNOWHERE}, Case{{1100, 400}, HTNOWHERE}}) {
    EXPECT_EQ(edge_at(window, c.at, border, corner), c.expected) << c.at.x << "," << c.at.y;
  }
}

TEST(Win32Frame, AMaximizedWindowLeavesAPixelWhereAnAutoHideTaskbarWaits) {
  const RECT work{1920, 0, 3840, 1080};  // a second monitor, its taskbar hidden
  struct Case {
    AutoHideEdges auto_hide;
    RECT expected;
  };
  for (Case c : {Case{{}, work}, Case{{false, false, false, true}, RECT{1920, 0, 3840, 1079}},
                 Case{{true, true, false, false}, RECT{1921, 1, 3840, 1080}},
                 Case{{false, false, true, false}, RECT{1920, 0, 3839, 1080}}}) {
    const RECT area = maximized_client_area(work, c.auto_hide);
    EXPECT_TRUE(EqualRect(&area, &c.expected))
        << area.left << "," << area.top << "," << area.right << "," << area.bottom;
  }
}

}  // namespace
}  // namespace tovra::shell::win32
