/*
 * Tries the profile first, then two chained registry defaults, extension to class and class to
 * open command; a missing registry value comes back empty and ends the lookup.
 */
#include "association.h"

#include <windows.h>

namespace {

std::string RegistryDefault(const std::string& key) {
  char value[1024];
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "";
  value[sizeof value - 1] = '\0';
  return value;
}

std::string FromRegistry(const std::string& extension) {
  const std::string progId = RegistryDefault("." + extension);
  if (progId.empty()) return "";
  std::string command = RegistryDefault(progId + "\\shell\\open\\command");
  if (command.empty()) return "";
  const std::string file = "^." + extension;
  // The quoted form is tried first so that its quotes go too: APP.EXE "%1" becomes APP.EXE ^.FRM,
  // not APP.EXE "^.FRM".
  for (const char* placeholder : {"\"%1\"", "%1"}) {
    const size_t at = command.find(placeholder);
    if (at != std::string::npos) return command.replace(at, std::string(placeholder).size(), file);
  }
  return command + " " + file;
}

}  // namespace

std::string FileAssociation(const std::string& extension) {
  // The extension comes without its dot; a backslash would make the registry lookup name a subkey.
  if (extension.empty() || extension.find_first_of(".\\/ ") != std::string::npos) return "";
  char value[1024] = "";
  GetProfileStringA("Extensions", extension.c_str(), "", value, sizeof value);
  if (*value) return value;
  return FromRegistry(extension);
}
