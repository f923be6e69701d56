/*
 * Writes a SetupInf as text in the layout that ParseSetupInf reads, followed by the product's
 * sections when they are given. Values go out as they are, without a check or escaping, so the
 * caller must have them meet the rules of setupinf.h first.
 */
#include "setupinf.h"

#include <cstdio>
#include <cstring>

#include "infproduct.h"

namespace {

// "KEY=VALUE" with CR LF, or nothing for an empty value: disk 1 has little room.
std::string Line(const char* key, const char* value) {
  // `value` must not be null, since its first character is read.
  return *value ? std::string(key) + "=" + value + "\r\n" : "";
}

// An English value and its French one, which is left out when it says the same.
std::string Pair(const char* key, const char* english, const char* french) {
  // For the key "Title" the French line is "TitleFr=...". An empty French value gives no line even
  // when it differs.
  return Line(key, english) + (std::strcmp(english, french) ? Line((std::string(key) + "Fr").c_str(), french) : "");
}

// The product file's sections (infproduct.h), after the files.
std::string ProductSections(const InfProduct& product) {
  std::string out;
  for (int c = 0; c < product.components; ++c) {
    const InfProductComponent& component = product.component[c];
    out += std::string("[Component ") + component.section + "]\r\n" + Line("Folder", component.folder) +
           Pair("Description", component.description[0], component.description[1]);
  }
  for (int i = 0; i < product.icons; ++i) {
    const InfProductIcon& icon = product.icon[i];
    out += std::string("[Icon ") + icon.file + "]\r\n" + Pair("Group", icon.group[0], icon.group[1]) +
           Pair("Title", icon.title[0], icon.title[1]) + Pair("Description", icon.description[0], icon.description[1]) +
           Line("HtmlHelp", icon.htmlHelp);
  }
  // The separating blank line is written only when a section follows it.
  return out.empty() ? "" : "\r\n" + out;
}

}  // namespace

std::string WriteSetupInf(const SetupInf& inf, const InfProduct* product) {
  std::string out = "; " + inf.product + " installation script, written by mkdisks\r\n";
  out += "[Setup]\r\nFormat=1\r\nProduct=" + inf.product + "\r\n";
  if (!inf.version.empty()) out += "Version=" + inf.version + "\r\n";
  if (!inf.publisher.empty()) out += "Publisher=" + inf.publisher + "\r\n";
  // Left out when empty, because the reader refuses "Uninstall=" without a value.
  if (!inf.uninstallKey.empty()) out += "Uninstall=" + inf.uninstallKey + "\r\n";
  if (inf.diskSize) out += "DiskSize=" + std::to_string(inf.diskSize) + "\r\n";
  if (inf.clusterSize) out += "ClusterSize=" + std::to_string(inf.clusterSize) + "\r\n";
  out += "\r\n[Disks]\r\n";
  for (size_t i = 0; i < inf.disks.size(); ++i) {
    // The number comes from the position, as the reader demands. A comma in the folder would shift
    // the start of the label.
    out += std::to_string(i + 1) + "=" + inf.disks[i].folder + "," + inf.disks[i].label + "\r\n";
  }
  for (const InfSection& section : inf.sections) {
    out += "\r\n[" + section.name + "]\r\n";
    for (const InfFile& f : section.files) {
      // Room for eight digits and the NUL.
      char crc[9];
      Crc32Text(f.crc, crc);
      // The order of the fields is the one ParseFile takes apart.
      out += f.destination + "=" + std::to_string(f.disk) + "," + f.diskName + "," + PackMethodName(f.method) +
             "," + std::to_string(f.size) + "," + f.time + "," + crc + "\r\n";
    }
  }
  if (product) out += ProductSections(*product);
  return out;
}
