// Who may own what the installation trusts: SYSTEM, the administrators,
// TrustedInstaller, the creator-owner placeholders and the account this process runs
// as (an administrator installing).
#pragma once
#include <windows.h>

bool IsTrustedOwner(PSID sid);
