#include "ui/login/SwitchUser.h"

#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "platform/UserRegistry.h"

namespace qv {

bool switchAccount(bool& isAdminSession, UserRegistry& registry, Prompt& prompt,
                   const SwitchUserSteps& steps) {
  const LoginOutcome outcome = steps.askLogin ? steps.askLogin() : LoginOutcome::Exit;
  if (outcome != LoginOutcome::Exit) isAdminSession = outcome == LoginOutcome::Administrator;
  const bool stored = registry.writeIsAdministrator(isAdminSession);
  if (!stored)
    prompt.warn(qv::tr(QStringLiteral(
        "Please make sure you have the rights to access the configuration file.")));
  // The controls always follow the role in effect, stored or not: otherwise a standard user
  // would keep the administrator's controls for the rest of the run.
  if (steps.updateControls) steps.updateControls(isAdminSession);
  return stored;
}

}  // namespace qv
