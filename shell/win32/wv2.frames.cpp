// A page's frames are someone else's as often as not (advertising, widgets).
// The engine asks a frame's navigation at FrameNavigationStarting (never at
// NavigationStarting), and hands a scheme it does not load itself to
// LaunchingExternalUriScheme, where, left alone, it asks the user and starts
// the program registered for it. A new window carries IsUserInitiated (the
// engine's pop-up blocker is off) and, on runtimes since SDK 1.0.2210, the
// frame that asked (OriginalSourceFrameInfo).
#include "wv2.frames.h"

#include <cstdio>
#include <optional>

#include "tovra/url/url.h"

namespace tovra::shell::wv2 {
namespace {

bool is_web_page(const std::string& address) {
  auto target = url::Url::parse(address);
  return target && (target->scheme() == "http" || target->scheme() == "https");
}

std::optional<url::Origin> origin_of(const std::string& address) {
  auto parsed = url::Url::parse(address);
  if (!parsed) return std::nullopt;
  return parsed->origin();
}

std::string scheme_of(const std::string& address) {
  auto parsed = url::Url::parse(address);
  return parsed ? std::string(parsed->scheme()) : std::string("an unreadable");
}

}  // namespace

void guard_frames(ICoreWebView2* view) {
  EventRegistrationToken token;
  view->add_FrameNavigationStarting(handler<ICoreWebView2NavigationStartingEventHandler>(
                                        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                          if (args == nullptr) return S_OK;
                                          LPWSTR uri = nullptr;
                                          const std::string address =
                                              SUCCEEDED(args->get_Uri(&uri)) ? take_string(uri) : std::string();
                                          if (!is_web_page(address)) args->put_Cancel(TRUE);
                                          return S_OK;
                                        })
                                        .Get(),
                                    &token);
  ComPtr<ICoreWebView2_18> launching;
  if (FAILED(view->QueryInterface(IID_PPV_ARGS(&launching)))) return;
  launching->add_LaunchingExternalUriScheme(
      handler<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
          [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
            if (args == nullptr) return S_OK;
            args->put_Cancel(TRUE);
            LPWSTR uri = nullptr;
            const std::string address = SUCCEEDED(args->get_Uri(&uri)) ? take_string(uri) : std::string();
            // The scheme only: the rest of the address is the page's business.
            std::fprintf(stderr, "[desktop] did not start the program for %s: addresses\n",
                         scheme_of(address).c_str());
            return S_OK;
          })
          .Get(),
      &token);
}

bool new_window_asked_for(ICoreWebView2* view, ICoreWebView2NewWindowRequestedEventArgs* args,
                          const std::vector<std::string>& own_origins) {
  BOOL clicked = FALSE;
  if (FAILED(args->get_IsUserInitiated(&clicked)) || !clicked) return false;
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs3> described;
  if (FAILED(args->QueryInterface(IID_PPV_ARGS(&described)))) return true;
  ComPtr<ICoreWebView2FrameInfo> frame;
  LPWSTR frame_source = nullptr, top_source = nullptr;
  if (FAILED(described->get_OriginalSourceFrameInfo(&frame)) || !frame || FAILED(frame->get_Source(&frame_source)))
    return false;
  auto asking = origin_of(take_string(frame_source));
  if (!asking) return false;
  if (SUCCEEDED(view->get_Source(&top_source)))
    if (auto top = origin_of(take_string(top_source)); top && *top == *asking) return true;
  for (const std::string& own : own_origins)
    if (auto origin = origin_of(own); origin && *origin == *asking) return true;
  return false;
}

}  // namespace tovra::shell::wv2
