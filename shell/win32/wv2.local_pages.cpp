#include "wv2.local_pages.h"

#include <shlwapi.h>

namespace tovra::shell::wv2 {

std::wstring local_page_filter() { return win32::wide(local_page_address("/*")); }

HRESULT local_page_response(ICoreWebView2Environment* environment, const LocalPageResponse& page,
                            ICoreWebView2WebResourceResponse** response) {
  ComPtr<IStream> body;
  body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(page.body.data()), static_cast<UINT>(page.body.size())));
  if (!body) return E_OUTOFMEMORY;
  std::string headers = "Content-Type: " + page.content_type;
  for (const auto& [name, value] : page.headers) headers += "\r\n" + name + ": " + value;
  const wchar_t* reason = page.status == 200 ? L"OK" : L"Internal Server Error";
  return environment->CreateWebResourceResponse(body.Get(), page.status, reason, win32::wide(headers).c_str(),
                                                response);
}

HRESULT serve_local_pages(ICoreWebView2* view, ICoreWebView2Environment* environment, LocalPageServer server) {
  HRESULT added = view->AddWebResourceRequestedFilter(local_page_filter().c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(added)) return added;
  ComPtr<ICoreWebView2Environment> engine = environment;
  EventRegistrationToken token;
  return view->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler>(
          [engine, server](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            if (args == nullptr || !server) return S_OK;
            ComPtr<ICoreWebView2WebResourceRequest> request;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(&uri))) return S_OK;
            std::string address = take_string(uri);
            // The filter's pattern also matches other ports and userinfo; only
            // the origin itself is the program's.
            auto parsed = url::Url::parse(address);
            if (!parsed || !is_local_page(*parsed)) return S_OK;
            ComPtr<ICoreWebView2WebResourceResponse> response;
            HRESULT made = local_page_response(engine.Get(), server(address), &response);
            if (FAILED(made)) return made;
            return args->put_Response(response.Get());
          })
          .Get(),
      &token);
}

}  // namespace tovra::shell::wv2
