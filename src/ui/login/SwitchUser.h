#pragma once
// "Switch User": ask for a login, take the new local role and remember it for the next start.
#include <functional>

#include "ui/login/LoginCheck.h"

namespace qv {

class Prompt;
class UserRegistry;

struct SwitchUserSteps {
  // Shows the login dialog and returns its outcome.
  std::function<LoginOutcome()> askLogin;
  // Shows or hides the administrator-only controls.
  std::function<void(bool administrator)> updateControls;
};

// `isAdminSession` keeps its value when the dialog is left with "Exit". When the role cannot
// be written to the per-user configuration file, the person is told; the new role stays in
// effect for this run and the controls still follow it. Returns whether the role was stored.
bool switchAccount(bool& isAdminSession, UserRegistry& registry, Prompt& prompt,
                   const SwitchUserSteps& steps);

}  // namespace qv
