# Deployment values compiled into the program. A white-label build overrides
# them; tests build with their own values where they need a local host.
set(LUMIVANE_WEB_DOMAIN "lumivane.com" CACHE STRING "The product's web domain (the www host is www. + this)")
set(LUMIVANE_BACKEND_SUFFIX ".lumivane-cloud.net" CACHE STRING "Host suffix of the hosted back-end, beginning with a dot")
set(LUMIVANE_PREVIEW_FRAGMENT "preview" CACHE STRING "Word in the host names of the web-app builder's previews")
set(LUMIVANE_UPDATE_FEED_URL
  "https://releases.lumivane-cloud.net/storage/v1/object/public/desktop-releases/latest.json"
  CACHE STRING "The release manifest's address")
file(READ ${CMAKE_CURRENT_LIST_DIR}/../keys/release.pub LUMIVANE_RELEASE_PUBKEY_FILE)
string(REPLACE "\r" "" LUMIVANE_RELEASE_PUBKEY_FILE "${LUMIVANE_RELEASE_PUBKEY_FILE}")
execute_process(COMMAND base64 -w0 INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/../keys/release.pub
  OUTPUT_VARIABLE LUMIVANE_RELEASE_PUBKEY_B64 OUTPUT_STRIP_TRAILING_WHITESPACE)
set(LUMIVANE_UPDATER_PUBKEY "${LUMIVANE_RELEASE_PUBKEY_B64}" CACHE STRING
  "Base64 of the minisign public-key file that signs releases")
set(LUMIVANE_SENTRY_DSN
  "https://4f1c2a7be9d3456a8b0e6c1d2f3a4b5c@o4508123456789012.ingest.us.sentry.io/4508123456789013"
  CACHE STRING "The start page's error-reporting DSN")
set(LUMIVANE_SENTRY_SDK_INTEGRITY
  "sha384-WK4u/k5/i9LJOFbHddPdJrPe5UrCQ4i/jJrBOX0aLrxKgOdkS1JFTzS4r5e3sqMA"
  CACHE STRING "Subresource Integrity value of the error-reporting SDK bundle; empty loads no SDK")
# For test builds only: the update feed's certificate is checked against this
# CA file alone instead of the system's store, and every request of the updater
# goes to the Unix socket of this name in the user's temporary folder instead of
# the network, so that each test run serves its own feed without a port. Both
# are empty in a release build.
set(LUMIVANE_UPDATER_CA_FILE "" CACHE STRING
  "Test builds: trust only this CA file for the update feed (empty: the system's store)")
set(LUMIVANE_UPDATER_SOCKET "" CACHE STRING
  "Test builds: name of a Unix socket in the temporary folder that serves the updater's requests (empty: the network)")
# How long a request of the self-updater may receive nothing (connecting and
# the TLS handshake included) before it fails; test builds set a shorter one.
set(LUMIVANE_UPDATER_STALL_SECONDS "30" CACHE STRING
  "Seconds without a received byte after which a request of the self-updater fails")
if(NOT LUMIVANE_UPDATER_STALL_SECONDS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "LUMIVANE_UPDATER_STALL_SECONDS must be a whole number of seconds above 0")
endif()
