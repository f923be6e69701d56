// A product's identity and versions: what the versions of one product share (the key
// of its entry in Add/Remove Programs, which an update finds and replaces), and the
// order of two versions.
#pragma once
#include <string>

// The identity a product has when its product file gives none: its name less a final
// blank and its version ("Lexiloom 2.0" of version 2.0 is "Lexiloom"), else its name.
// Versions that keep their name so share the identity.
std::string DefaultIdentity(const std::string& name, const std::string& version);

// Whether `version` is 1 to 4 numbers of at most 65535 separated by dots ("2.0").
bool IsDottedVersion(const std::string& version);

// The order of two versions, number by number, missing numbers counting as 0 ("2" is
// "2.0", "2.10" comes after "2.9"): negative when `a` comes before `b`, 0 when they are
// the same, positive after. A version that is not dotted numbers is the same only as
// the same text, and comes before any other: whatever it is, a dotted version updates it.
int CompareVersions(const std::string& a, const std::string& b);
