#include "products.h"

#include "insteng.h"

int16_t LanguageId = 0;
int16_t EngineReady = 0;
int32_t SelectedSize = 0;
char SourceDir[kMainDirSize] = "";
char StagingDir[kMainDirSize] = "";
char DestinationDir[kMainDirSize] = "";

void ShowLogoSet(const LogoSet& set, const LogoStyle& style) {
  if (!set.LogoText || !*set.LogoText) return;
  SETTEXTLOGO(set.LogoText, set.LogoFont, style.LogoSize, style.LogoColour, style.LogoFlag1, style.LogoFlag2);
  if (set.DetailText && *set.DetailText) {
    SETTEXTDETAIL(set.DetailText, set.DetailFont, style.DetailSize, style.DetailColour, style.DetailFlag1,
                  style.DetailFlag2);
  }
  SETLOGOTYPE(1);
}
