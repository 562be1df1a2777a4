/*
 * Checks the two script builders the updater uses to report to the page. Each returns one line of
 * JavaScript that calls a window function only when the page defines it. The tests compare whole
 * strings, so any change of spacing or quoting in the builders fails here.
 */
#include "update/update_scripts.hpp"

#include <gtest/gtest.h>

namespace lumivane::update {
namespace {

// The phase is written as a quoted string and the number as plain decimal, with nothing else
// around the call.
TEST(UpdateScripts, StateScriptIsTheGuardedCall) {
  EXPECT_EQ(update_state_script("checking", 0),
            "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(\"checking\", 0); }");
  EXPECT_EQ(update_state_script("downloading", 1),
            "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(\"downloading\", 1); }");
  EXPECT_EQ(update_state_script("installing", 100),
            "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(\"installing\", 100); }");
  EXPECT_EQ(update_state_script("ready", 100),
            "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(\"ready\", 100); }");
}

TEST(UpdateScripts, StateScriptEscapesThePhaseAsAStringLiteral) {
  EXPECT_EQ(update_state_script("a\"b\\c\nd\x01", 255),
            "if (window.lumivaneUpdateState) { window.lumivaneUpdateState("
            "\"a\\\"b\\\\c\\nd\\u0001\", 255); }");
}

TEST(UpdateScripts, ProgressScriptIsTheGuardedCall) {
  EXPECT_EQ(update_progress_script(35),
            "if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(35); }");
  EXPECT_EQ(update_progress_script(1),
            "if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(1); }");
  EXPECT_EQ(update_progress_script(98),
            "if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(98); }");
}

}  // namespace
}  // namespace lumivane::update
