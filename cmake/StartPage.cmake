# Values that the start page (ui/index.html) receives when it is configured with
# configure_file(@ONLY): @LUMIVANE_WEB_DOMAIN@, @LUMIVANE_SENTRY_DSN@ and
# @LUMIVANE_SENTRY_SDK_ELEMENT@, the script element that loads the error-reporting SDK.
#
# The start page is a local page that may call native commands, so the SDK from
# the content network runs there only when the browser has checked it against
# LUMIVANE_SENTRY_SDK_INTEGRITY (Subresource Integrity). With that value empty
# the page loads no SDK at all and works the same without it.
#
# Included once per directory scope that configures a page; a scope may set the
# deployment variables as normal variables first to configure a variant of its own.

set(LUMIVANE_SENTRY_SDK_URL "https://browser.sentry-cdn.com/8.55.0/bundle.tracing.min.js")

# The values end up inside script string literals and attributes: only the
# characters their forms allow get through.
if(NOT LUMIVANE_WEB_DOMAIN MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "LUMIVANE_WEB_DOMAIN `${LUMIVANE_WEB_DOMAIN}` is not a host name")
endif()

string(REPEAT "[0-9a-f]" 32 _lumivane_hex32)
if(NOT LUMIVANE_SENTRY_DSN MATCHES "^https://${_lumivane_hex32}@[A-Za-z0-9.-]+/[0-9]+$")
  message(FATAL_ERROR "LUMIVANE_SENTRY_DSN `${LUMIVANE_SENTRY_DSN}` is not of the form "
    "https://<32 hex digits>@<ingest host>/<project id>")
endif()
unset(_lumivane_hex32)

set(_lumivane_sri "sha(256|384|512)-[A-Za-z0-9+/]+=*")
if(LUMIVANE_SENTRY_SDK_INTEGRITY STREQUAL "")
  set(LUMIVANE_SENTRY_SDK_ELEMENT "<!-- no error-reporting SDK in this build -->")
elseif(LUMIVANE_SENTRY_SDK_INTEGRITY MATCHES "^${_lumivane_sri}( ${_lumivane_sri})*$")
  set(LUMIVANE_SENTRY_SDK_ELEMENT
    "<script src=\"${LUMIVANE_SENTRY_SDK_URL}\" integrity=\"${LUMIVANE_SENTRY_SDK_INTEGRITY}\" crossorigin=\"anonymous\" async onload=\"initSentry()\"></script>")
else()
  message(FATAL_ERROR "LUMIVANE_SENTRY_SDK_INTEGRITY `${LUMIVANE_SENTRY_SDK_INTEGRITY}` is not "
    "a Subresource Integrity value (sha384-<base64>), nor empty")
endif()
unset(_lumivane_sri)

# Configures one page. configure_file writes line feeds unless told otherwise;
# the start page keeps its CRLF line ends.
function(lumivane_configure_start_page input output)
  configure_file(${input} ${output} @ONLY NEWLINE_STYLE CRLF)
endfunction()
