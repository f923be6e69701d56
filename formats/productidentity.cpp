/*
 * Derives a product's default identity from its name, and tests and orders dotted versions. The
 * test and the comparison share one strict parser, so what passes as dotted is also what gets
 * compared by number; other versions are compared as text.
 */
#include "productidentity.h"

#include <vector>

namespace {

// The numbers of a dotted version; false when it is none.
bool Numbers(const std::string& version, std::vector<unsigned long>* out) {
  out->clear();
  size_t start = 0;
  for (;;) {
    const size_t dot = version.find('.', start);
    const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long number = 0;  // at most five digits: no overflow
    for (const char digit : part) number = number * 10 + static_cast<unsigned long>(digit - '0');
    // With four numbers stored already, a fifth part refuses the whole version.
    if (number > 65535 || out->size() == 4) return false;
    out->push_back(number);
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string DefaultIdentity(const std::string& name, const std::string& version) {
  const std::string tail = " " + version;
  // The name must be longer than the tail, which also keeps the subtraction from wrapping below
  // zero.
  if (version.empty() || name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail)) {
    return name;
  }
  std::string identity = name.substr(0, name.size() - tail.size());
  while (!identity.empty() && identity.back() == ' ') identity.pop_back();
  return identity.empty() ? name : identity;
}

bool IsDottedVersion(const std::string& version) {
  std::vector<unsigned long> numbers;
  return Numbers(version, &numbers);
}

int CompareVersions(const std::string& a, const std::string& b) {
  std::vector<unsigned long> x, y;
  const bool dottedA = Numbers(a, &x), dottedB = Numbers(b, &y);
  if (!dottedA || !dottedB) {
    if (a == b) return 0;
    return dottedA ? 1 : -1;
  }
  for (size_t i = 0; i < 4; ++i) {
    // "2.10" against "2.9": 2 equals 2, then 10 against 9 gives 1.
    const unsigned long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}
