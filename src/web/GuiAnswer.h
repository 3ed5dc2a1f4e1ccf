#pragma once
// A server's request answered on the GUI thread, and the two refusals when that
// cannot happen: the program is closing, or the GUI thread is busy with something long (a
// browser is told to come back shortly; its page keeps trying on its own).
#include <chrono>
#include <functional>

#include "web/GuiHandOff.h"
#include "web/WebMessages.h"

namespace qv {

WebReply closingReply();
WebReply busyReply();

// Runs `work` on the GUI thread through `handOff` and returns its answer; closingReply() when
// the hand-off is closed, busyReply() when the GUI thread did not get to it within `timeout`.
WebReply answerOnGuiThread(GuiHandOff& handOff, std::function<WebReply()> work,
                           std::chrono::milliseconds timeout);
// The same without a waiting thread: `respond` gets the answer or the refusal, exactly once.
void answerOnGuiThread(GuiHandOff& handOff, std::function<WebReply()> work,
                       std::chrono::milliseconds timeout, std::function<void(WebReply)> respond);

}  // namespace qv
