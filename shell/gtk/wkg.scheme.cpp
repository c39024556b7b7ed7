// Answers the local page scheme from the program's page server: its status,
// content type, headers and body go to WebKit unchanged.
#include <libsoup/soup.h>

#include "wkg.context.h"

namespace tovra::shell::gtk {

void serve_local_page(WebKitURISchemeRequest* request, const LocalPageServer& pages) {
  if (!pages) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no local pages are served"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  LocalPageResponse page = pages(webkit_uri_scheme_request_get_uri(request));

  // The stream keeps the body alive until WebKit has read it.
  GBytesPtr body(g_bytes_new(page.body.data(), page.body.size()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(page.status), nullptr);
  if (!page.content_type.empty())
    webkit_uri_scheme_response_set_content_type(response.get(), page.content_type.c_str());
  // The response takes ownership of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tovra::shell::gtk
