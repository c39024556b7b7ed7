// Resize edges above a frameless window's children. A web engine hosts each
// view's pages in child windows over the window's client area, and the
// system asks the deepest window under the pointer what it is
// (WM_NCHITTEST): the window's own answer at its edges is never asked there.
// A transparent child window shaped as a band along the edges, kept above
// the other children, answers for the window and hands presses to it, so
// the system's own resizing (with its snapping) runs on the window.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace tovra::shell::win32 {

class ResizeEdges {
 public:
  // `edge_at` answers for a point on the screen as the window's WM_NCHITTEST
  // would (HTCLIENT where no edge is); `width` is the band's width in pixels.
  static std::unique_ptr<ResizeEdges> create(HWND window, std::function<LRESULT(POINT)> edge_at,
                                             std::function<int()> width);
  ~ResizeEdges();
  ResizeEdges(const ResizeEdges&) = delete;
  ResizeEdges& operator=(const ResizeEdges&) = delete;

  // After a size change, a state change or a new child window: the band
  // follows the client area, is shown only while `resizable`, and is put
  // back above the other children.
  void update(bool resizable);

 private:
  ResizeEdges(HWND window, std::function<LRESULT(POINT)> edge_at, std::function<int()> width)
      : window_(window), edge_at_(std::move(edge_at)), width_(std::move(width)) {}
  static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);

  HWND window_;
  HWND band_ = nullptr;
  std::function<LRESULT(POINT)> edge_at_;
  std::function<int()> width_;
};

}  // namespace tovra::shell::win32
