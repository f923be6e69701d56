#include "nexttoken.h"

#include <cstring>
#include <string>

int NextToken(const char* text, char* dest, size_t size, int16_t n) {
  if (!text || !dest || size == 0) return 0;
  // The working copy: one leading blank left out, a blank appended when the text does
  // not end with one.
  const size_t length = std::strlen(text);
  std::string copy(text[0] == ' ' ? text + 1 : text);
  if (length == 0 || text[length - 1] != ' ') copy += ' ';
  for (int16_t i = 1; i <= n; ++i) {
    const size_t blank = copy.find(' ');
    if (i == n && (blank != std::string::npos || n == 1)) {
      const std::string token = copy.substr(0, blank);
      if (token.size() >= size) {
        dest[0] = '\0';
        return kTokenTooLong;
      }
      std::memcpy(dest, token.c_str(), token.size() + 1);
      return 1;
    }
    copy = blank == std::string::npos ? std::string() : copy.substr(blank + 1);
  }
  dest[0] = '\0';
  return 0;
}
