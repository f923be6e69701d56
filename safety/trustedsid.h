// Who may own what the installation trusts: SYSTEM, the administrators,
// TrustedInstaller, the creator-owner placeholders, and the account this process runs
// as only where its token is not one half of a split one: with UAC (Vista and later)
// an administrator's elevated token shares its account with the unelevated half that
// every program of the session runs with, so a folder that account may change is
// anybody's in that session.
#pragma once
#include <windows.h>

bool IsTrustedOwner(PSID sid);

// Whether this process's token is one half of a split one (TokenElevationTypeFull or
// TokenElevationTypeLimited). Not on XP (no such tokens), nor under Wine, which calls
// every token Full but runs every program of the session with that one token: there is
// no unelevated half there.
bool IsSplitToken();
